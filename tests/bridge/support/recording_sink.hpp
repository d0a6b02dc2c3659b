#pragma once

#include "bridge/bridge_status.hpp"
#include "bridge/event_sink.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::bridge::testing {

// Keeps every event as its compact JSON text.
class RecordingSink final : public EventSink {
public:
    void emit(std::string_view event, const nlohmann::ordered_json& payload) override;

    std::vector<std::string> payloads() const;
    std::vector<std::string> names() const;
    // Waits until the newest payload satisfies the predicate.
    bool wait_for(const std::function<bool(const nlohmann::json&)>& predicate,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> names_;
    std::vector<std::string> payloads_;
};

// The compact JSON a status or log list reaches a sink as, keys in the record's field order.
std::string serialize_bridge_status(const BridgeStatus& status);
std::string serialize_bridge_logs(const std::vector<BridgeLogEntry>& logs);

// A sink whose every delivery fails.
class FailingSink final : public EventSink {
public:
    void emit(std::string_view, const nlohmann::ordered_json&) override;
};

} // namespace orvane::bridge::testing
