#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}
namespace orvane::test_support {
class LoopbackServer;
}

namespace orvane::bridge::testing {

// The service's bridge endpoint over TLS on port 443 of the private loopback.
class ServiceStandIn {
public:
    struct Reply {
        int status = 200;
        std::string body = R"({"job":null})";
        std::chrono::milliseconds delay{0};
        // Sends the status, the headers and the body's first byte, then the rest only once released.
        bool hold_body = false;
    };
    struct Call {
        std::chrono::steady_clock::time_point at;
        std::multimap<std::string, std::string> headers; // names in lower case
        std::string body;
        nlohmann::json json;
    };

    ServiceStandIn();
    ~ServiceStandIn();

    // Replies to the next polls, in order; after them every poll gets an empty 200 reply.
    void queue_poll_reply(Reply reply);
    void queue_job(const nlohmann::json& job);
    void release_held_bodies();
    // Answers every complete call with this status.
    void set_complete_status(int status);

    std::vector<Call> polls() const;
    std::vector<Call> completes() const;
    bool wait_for_polls(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    bool wait_for_completes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::unique_ptr<test_support::LoopbackServer> listener_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Reply> replies_;
    std::vector<Call> polls_;
    std::vector<Call> completes_;
    bool stopping_ = false;
    bool bodies_released_ = false;
    int complete_status_ = 200;
};

} // namespace orvane::bridge::testing
