/*
 * Turns the bridge status into the JSON sent to the interface, with camelCase keys in a fixed
 * order, since ordered_json keeps insertion order. Empty optionals become JSON null rather than
 * being left out, so every key is present.
 */
#include "bridge/bridge_status.hpp"

namespace orvane::bridge {
namespace {

template <typename T> nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json to_json(const BridgeLogEntry& entry) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["at"] = entry.at;
    json["level"] = entry.level;
    json["message"] = entry.message;
    return json;
}

nlohmann::ordered_json logs_to_json(const std::vector<BridgeLogEntry>& logs) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& entry : logs) {
        array.push_back(to_json(entry));
    }
    return array;
}

nlohmann::ordered_json to_json(const BridgeStatus& status) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["running"] = status.running;
    json["tunnelId"] = or_null(status.tunnel_id);
    json["baseUrl"] = or_null(status.base_url);
    json["allowedTargets"] = status.allowed_targets;
    json["lastPingAt"] = or_null(status.last_ping_at);
    json["jobsCompleted"] = status.jobs_completed;
    json["lastError"] = or_null(status.last_error);
    json["logs"] = logs_to_json(status.logs);
    return json;
}

// A plain copy; taken under the lock, it stays usable after the lock is released.
BridgeStatus status_snapshot(const BridgeStatus& status) {
    return status;
}

} // namespace orvane::bridge
