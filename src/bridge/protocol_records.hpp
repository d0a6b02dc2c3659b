/*
 * Records exchanged over the bridge: a poll request carries a tunnel id, a poll response holds at
 * most one job, and a job's result pairs the job and tunnel ids with one outcome, forwarded with
 * body and status, blocked, or failed with an error text.
 */
#pragma once

#include "bridge/job_headers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::bridge {

struct BridgePollRequest {
    std::string tunnel_id;
};

struct BridgeJobPayload {
    std::string id;
    std::string target;
    // Left empty when the poll reply gives null or omits the field.
    std::optional<std::string> method;
    std::optional<std::string> path;
    // Compact JSON text as the local service receives it: keys sorted, a repeated key keeps its last value.
    std::optional<std::string> body;
    std::optional<JobHeaders> headers;
};

struct PollResponse {
    std::optional<BridgeJobPayload> job;
};

struct ForwardedResult {
    std::string result_body;
    std::uint16_t result_status = 0;
};
struct BlockedResult {};
struct FailedResult {
    std::string error;
};

struct BridgeJobResult {
    std::string job_id;
    std::string tunnel_id;
    std::variant<ForwardedResult, BlockedResult, FailedResult> outcome;
};

inline constexpr std::string_view blocked_error_text = "Target not in local allowedTargets allowlist";
inline constexpr std::size_t result_text_max_chars = 65000;

} // namespace orvane::bridge
