#pragma once

#include "support/loopback_server.hpp"

#include <condition_variable>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orvane::updater::testing {

// An https server on a random loopback port serving fixed bodies by path. Paths ending in "-chunked" are sent
// without a length, "-endless" ones repeat their body for ever, "-trickle" ones send it a byte every 100 ms; a body
// set to a status number alone ("404") answers with that status.
class UpdateServer {
public:
    UpdateServer(const char* cert_env, const char* key_env);
    ~UpdateServer();
    void serve(const std::string& path, std::string body);
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::unique_ptr<test_support::LoopbackServer> listener_;
};

} // namespace orvane::updater::testing
