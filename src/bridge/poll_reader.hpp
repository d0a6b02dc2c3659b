#pragma once

#include "bridge/protocol_records.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::bridge {

inline constexpr std::size_t max_json_depth = 128;

// Reads a poll reply strictly; any broken rule gives an error text and the reply counts as one without a job.
std::expected<PollResponse, std::string> read_poll_response(std::string_view body);

} // namespace orvane::bridge
