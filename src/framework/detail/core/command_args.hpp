#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace orvane::framework::detail {

// The two argument errors every reader gives: "missing required key <key>" and
// "invalid type for key <key>: expected <what>".
std::string missing_key(const char* key);
std::string wrong_type(const char* key, const char* expected);

// Argument readers for framework commands; errors name the key.
std::expected<std::string, std::string> string_arg(const Json& args, const char* key);
std::expected<std::optional<std::string>, std::string> optional_string_arg(const Json& args, const char* key);
std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key);
// A callback channel: {"__channel": n} or a plain number.
std::expected<std::uint64_t, std::string> channel_arg(const Json& args, const char* key);

} // namespace orvane::framework::detail
