#pragma once

#include <atomic>
#include <httplib.h>
#include <thread>

namespace orvane::test_support {

// Runs an httplib server (plain or TLS) on 127.0.0.1 on a thread of its own. Declare it after the server and after
// whatever its handlers use, so it stops before they go; an owner whose handlers may be waiting wakes them first and
// then calls stop().
class LoopbackServer {
public:
    // Listens on `port`, or on a free one when it is 0; throws when it cannot.
    LoopbackServer(httplib::Server& server, int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // Stops listening and waits for the thread; the handlers that are running finish first.
    void stop();

private:
    httplib::Server& server_;
    int port_ = 0;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

} // namespace orvane::test_support
