/*
 * Serves the service's bridge endpoint over TLS on port 443 with the private network's
 * certificate, sorting requests into polls and completes by their action field. A poll takes the
 * next queued Reply or the default one; a complete gets the configured status and an empty object.
 * One mutex and condition variable guard all recorded calls and replies. They wake both tests
 * waiting for counts and handlers held by a delay or a held body. The destructor sets stopping_ to
 * release every held handler before the listener stops.
 */
#include "service_stand_in.hpp"

#include "private_network.hpp"
#include "support/loopback_server.hpp"

#include <algorithm>
#include <httplib.h>
#include <stdexcept>

namespace orvane::bridge::testing {

ServiceStandIn::ServiceStandIn() {
    const PrivateNetwork* net = private_network();
    if (net == nullptr) {
        throw std::runtime_error("no private network");
    }
    // Throws from the constructor when no private network exists, because the certificate and key
    // live there.
    server_ = std::make_unique<httplib::SSLServer>(net->server_cert.c_str(), net->server_key.c_str());
    server_->Post("/api/bridge", [this](const httplib::Request& request, httplib::Response& response) {
        Call call{
            std::chrono::steady_clock::now(), {}, request.body, nlohmann::json::parse(request.body, nullptr, false)};
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            // Header names are lowered so tests can look them up whatever casing the client used.
            std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
            call.headers.emplace(lower, value);
        }
        const bool is_poll = call.json.is_object() && call.json.value("action", "") == "poll";
        Reply reply;
        {
            std::unique_lock lock(mutex_);
            if (is_poll) {
                polls_.push_back(call);
                // With nothing queued, the default-constructed Reply is sent.
                if (!replies_.empty()) {
                    reply = replies_.front();
                    replies_.pop_front();
                }
            } else {
                completes_.push_back(call);
                reply.status = complete_status_;
                reply.body = "{}";
            }
            // Waiters learn of the new call before any delay starts.
            changed_.notify_all();
            // Holds the handler for the reply's delay, ending early once stopping_ is set; a zero
            // delay returns at once.
            changed_.wait_for(lock, reply.delay, [this] { return stopping_; });
        }
        response.status = reply.status;
        if (!reply.hold_body) {
            response.set_content(reply.body, "application/json");
            return;
        }
        response.set_content_provider(
            reply.body.size(), "application/json",
            [this, body = reply.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The first call sends one byte. The next call waits for release or stop, then
                // sends the rest from the given offset, so the client sees status, headers and a
                // partial body.
                if (offset == 0) {
                    return sink.write(body.data(), 1);
                }
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return bodies_released_ || stopping_; });
                return sink.write(body.data() + offset, body.size() - offset);
            });
    });
    listener_ = std::make_unique<test_support::LoopbackServer>(*server_, 443);
}

// stopping_ is set and all waiters woken before the listener stops, so handlers sleeping in a
// delay or a held body can finish.
ServiceStandIn::~ServiceStandIn() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    listener_->stop();
}

void ServiceStandIn::queue_poll_reply(Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
}

void ServiceStandIn::queue_job(const nlohmann::json& job) {
    // A 200 poll reply whose body is an object with the given job under "job".
    queue_poll_reply({200, nlohmann::json{{"job", job}}.dump()});
}

void ServiceStandIn::release_held_bodies() {
    {
        std::lock_guard lock(mutex_);
        bodies_released_ = true;
    }
    changed_.notify_all();
}

void ServiceStandIn::set_complete_status(int status) {
    std::lock_guard lock(mutex_);
    complete_status_ = status;
}

std::vector<ServiceStandIn::Call> ServiceStandIn::polls() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

std::vector<ServiceStandIn::Call> ServiceStandIn::completes() const {
    std::lock_guard lock(mutex_);
    return completes_;
}

bool ServiceStandIn::wait_for_polls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts are cumulative since construction, so a count of n waits for the nth poll overall.
    return changed_.wait_for(lock, timeout, [&] { return polls_.size() >= count; });
}

bool ServiceStandIn::wait_for_completes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return completes_.size() >= count; });
}

} // namespace orvane::bridge::testing
