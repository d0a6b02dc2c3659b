#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test_support {

// A local HTTP service on a random loopback port that records each request's exact bytes and answers with
// whatever bytes its responder writes, one connection per request.
class RawHttpServer {
public:
    // Writes the answer to fd; `stopping` turns true when the server shuts down.
    using Responder = std::function<void(int fd, const std::string& request, const std::atomic<bool>& stopping)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();

    std::uint16_t port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // A complete answer with Connection: close.
    static Responder reply(int status, std::string reason, std::string body, std::string extra_headers = "");
    static Responder raw(std::string bytes);

private:
    void accept_loop();
    void serve(int fd);

    Responder responder_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
};

// A loopback port with nothing listening on it.
std::uint16_t closed_port();
bool write_all(int fd, std::string_view bytes);

} // namespace orvane::test_support
