#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace orvane::framework::detail {

// Argument readers for framework commands; errors name the key.
std::expected<std::string, std::string> string_arg(const Json& args, const char* key);
std::expected<std::optional<std::string>, std::string> optional_string_arg(const Json& args, const char* key);
std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key);
// A callback channel: {"__channel": n} or a plain number.
std::expected<std::uint64_t, std::string> channel_arg(const Json& args, const char* key);

} // namespace orvane::framework::detail
