#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail {

// The two argument errors every reader gives: "missing required key <key>" and
// "invalid type for key <key>: expected <what>".
std::string missing_key(const char* key);
std::string wrong_type(const char* key, const char* expected);

// Readers of a command's top-level arguments; errors name the key.
std::expected<std::string, std::string> string_arg(const Json& args, const char* key);
std::expected<std::optional<std::string>, std::string> optional_string_arg(const Json& args, const char* key);
std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key);
// A callback channel: {"__channel": n} or a plain number.
std::expected<std::uint64_t, std::string> channel_arg(const Json& args, const char* key);
std::expected<bool, std::string> bool_arg(const Json& args, const char* key);
std::expected<std::optional<bool>, std::string> optional_bool_arg(const Json& args, const char* key);
std::expected<double, std::string> number_arg(const Json& args, const char* key);
std::expected<std::uint32_t, std::string> size_arg(const Json& args, const char* key);
std::expected<std::vector<std::string>, std::string> string_list_arg(const Json& args, const char* key);
// Bytes as a JSON array of integers 0..255.
std::expected<std::vector<std::uint8_t>, std::string> bytes_arg(const Json& args, const char* key);
// A value that must be present but may be anything (an object, a number, null).
std::expected<Json, std::string> any_arg(const Json& args, const char* key);

// The same errors for keys inside an argument: `path` is the key's place, such as "options." or
// "notifications[2].".
std::string wrong_type(const std::string& key, const char* expected);
std::expected<std::optional<std::string>, std::string> optional_string_at(const Json& object, const char* key,
                                                                          const std::string& path);

} // namespace orvane::framework::detail
