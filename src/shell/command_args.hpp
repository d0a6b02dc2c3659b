#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// The JSON arguments of one page command, read by key and type.
struct CommandArgs {
    CommandArgs(std::string_view command, const nlohmann::json& args, bool bytes_payload = false)
        : command(command), args(args), bytes_payload(bytes_payload) {}

    std::string_view command;
    const nlohmann::json& args; // the arguments object
    bool bytes_payload = false; // the call carried raw bytes instead of a JSON object

    // A JSON string (the empty one too). Errors read "invalid args `{key}` for command `{command}`: {detail}".
    std::expected<std::string, std::string> string(std::string_view key) const;
    // A JSON array of JSON strings (the empty one too).
    std::expected<std::vector<std::string>, std::string> string_list(std::string_view key) const;
};

// How a type mismatch is described: "invalid type: null, expected a string".
std::string describe_json_value(const nlohmann::json& value);

} // namespace orvane::shell
