/*
 * Implements the recording sink, which stores each event's name and compact payload under one
 * mutex and wakes waiters. Also holds the serialisers that give the exact text a status reaches a
 * sink as, and a sink that always throws.
 */
#include "recording_sink.hpp"

#include <stdexcept>

namespace orvane::bridge::testing {

void RecordingSink::emit(std::string_view event, const nlohmann::ordered_json& payload) {
    {
        std::lock_guard lock(mutex_);
        // Name and payload are appended under the same lock, so equal indexes always pair up.
        names_.emplace_back(event);
        payloads_.push_back(payload.dump());
    }
    // Waiters are notified after the lock is released, so a woken waiter can take it at once.
    changed_.notify_all();
}

std::string serialize_bridge_status(const BridgeStatus& status) {
    // An indent of -1 gives compact output. Non-ASCII text is left unescaped, and invalid UTF-8 is
    // replaced instead of throwing.
    return to_json(status).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string serialize_bridge_logs(const std::vector<BridgeLogEntry>& logs) {
    return logs_to_json(logs).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> RecordingSink::payloads() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it without holding the lock.
    return payloads_;
}

std::vector<std::string> RecordingSink::names() const {
    std::lock_guard lock(mutex_);
    return names_;
}

bool RecordingSink::wait_for(const std::function<bool(const nlohmann::json&)>& predicate,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // On each wake-up only the newest payload is parsed and tested. Returns false if the timeout
    // passes first.
    return changed_.wait_for(lock, timeout,
                             [&] { return !payloads_.empty() && predicate(nlohmann::json::parse(payloads_.back())); });
}

void FailingSink::emit(std::string_view, const nlohmann::ordered_json&) {
    throw std::runtime_error("no window is listening");
}

} // namespace orvane::bridge::testing
