#pragma once

#include "framework/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace orvane::framework::detail {

// Errors in the words of command_args.hpp, for keys inside an argument: `path` is the key's place, such as
// "options." or "notifications[2].".
std::string wrong_type(const std::string& key, const char* expected);
std::expected<std::optional<std::string>, std::string> optional_string_at(const Json& object, const char* key,
                                                                          const std::string& path);

} // namespace orvane::framework::detail
