#pragma once

#include "framework/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvane::framework::detail {

// More argument readers, with the texts of command_args.hpp.
std::expected<bool, std::string> bool_arg(const Json& args, const char* key);
std::expected<std::optional<bool>, std::string> optional_bool_arg(const Json& args, const char* key);
std::expected<double, std::string> number_arg(const Json& args, const char* key);
std::expected<std::uint32_t, std::string> size_arg(const Json& args, const char* key);
std::expected<std::vector<std::string>, std::string> string_list_arg(const Json& args, const char* key);
// Bytes as a JSON array of integers 0..255.
std::expected<std::vector<std::uint8_t>, std::string> bytes_arg(const Json& args, const char* key);
// A value that must be present but may be anything (an object, a number, null).
std::expected<Json, std::string> any_arg(const Json& args, const char* key);

} // namespace orvane::framework::detail
