/*
 * Declares the status the bridge reports: whether it runs, the tunnel and base URL it started
 * with, the targets it may reach, ping and job counters, the last error and a bounded log.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvane::bridge {

struct BridgeLogEntry {
    // Milliseconds since the epoch, as now_ms gives.
    std::uint64_t at = 0;
    std::string level;
    std::string message;
};

struct BridgeStatus {
    bool running = false;
    std::optional<std::string> tunnel_id;
    std::optional<std::string> base_url;
    std::vector<std::string> allowed_targets;
    std::optional<std::uint64_t> last_ping_at;
    std::uint64_t jobs_completed = 0;
    std::optional<std::string> last_error;
    std::vector<BridgeLogEntry> logs;
};

// push_log trims the log to this many entries.
inline constexpr std::size_t max_log_entries = 60;

nlohmann::ordered_json to_json(const BridgeLogEntry& entry);
nlohmann::ordered_json to_json(const BridgeStatus& status);
nlohmann::ordered_json logs_to_json(const std::vector<BridgeLogEntry>& logs);

BridgeStatus status_snapshot(const BridgeStatus& status);

} // namespace orvane::bridge
