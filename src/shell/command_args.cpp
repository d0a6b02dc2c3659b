#include "shell/command_args.hpp"

#include "url/unicode.hpp"

namespace orvane::shell {
namespace {

std::string arg_error(std::string_view command, std::string_view key, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string mismatch(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

} // namespace

std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: {
        constexpr std::size_t shown = 64;
        const auto& text = value.get_ref<const std::string&>();
        auto quoted =
            nlohmann::json(text.substr(0, shown)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (text.size() > shown) {
            quoted.insert(quoted.size() - 1, "...");
        }
        return "string " + quoted;
    }
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    default:
        return "unsupported value";
    }
}

std::expected<std::string, std::string> CommandArgs::string(std::string_view key) const {
    if (bytes_payload) {
        return std::unexpected(arg_error(command, key,
                                         "command " + std::string(command) + " expected a value for key " +
                                             std::string(key) + " but the IPC call used a bytes payload"));
    }
    const auto found = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || found == args.end()) {
        return std::unexpected(
            arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
    }
    if (!found->is_string()) {
        return std::unexpected(arg_error(command, key, mismatch(*found, "a string")));
    }
    const auto& text = found->get_ref<const std::string&>();
    if (!url::is_valid_utf8(text)) {
        return std::unexpected(arg_error(command, key, "invalid unicode code point: a lone surrogate in a string"));
    }
    return text;
}

std::expected<std::vector<std::string>, std::string> CommandArgs::string_list(std::string_view key) const {
    if (bytes_payload) {
        return std::unexpected(arg_error(command, key,
                                         "command " + std::string(command) + " expected a value for key " +
                                             std::string(key) + " but the IPC call used a bytes payload"));
    }
    const auto found = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || found == args.end()) {
        return std::unexpected(
            arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
    }
    if (!found->is_array()) {
        return std::unexpected(arg_error(command, key, mismatch(*found, "a sequence")));
    }
    std::vector<std::string> items;
    items.reserve(found->size());
    for (const auto& element : *found) {
        if (!element.is_string()) {
            return std::unexpected(arg_error(command, key, mismatch(element, "a string")));
        }
        const auto& text = element.get_ref<const std::string&>();
        if (!url::is_valid_utf8(text)) {
            return std::unexpected(arg_error(command, key, "invalid unicode code point: a lone surrogate in a string"));
        }
        items.push_back(text);
    }
    return items;
}

} // namespace orvane::shell
