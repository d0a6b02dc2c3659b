/*
 * Reads typed arguments out of one page command's JSON arguments. find_arg locates a key, refusing
 * a bytes payload or arguments that are not an object, and read_string checks that the value found
 * is a string of well-formed UTF-8. The public string and string_list are built on those two.
 * Every error takes the one form given by arg_error, and a type mismatch names the offending value
 * through describe_json_value.
 */
#include "shell/command_args.hpp"

#include "base/utf8.hpp"

namespace orvane::shell {
namespace {

std::string arg_error(std::string_view command, std::string_view key, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string mismatch(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// The value under `key`, or the error for a bytes payload or a missing key.
std::expected<const nlohmann::json*, std::string> find_arg(const CommandArgs& call, std::string_view key) {
    const auto command = call.command;
    if (call.bytes_payload) {
        return std::unexpected(arg_error(command, key,
                                         "command " + std::string(command) + " expected a value for key " +
                                             std::string(key) + " but the IPC call used a bytes payload"));
    }
    // Arguments that are not an object at all, such as an array or null, are reported as a missing
    // key rather than as a type mismatch.
    const auto found = call.args.is_object() ? call.args.find(key) : call.args.end();
    if (!call.args.is_object() || found == call.args.end()) {
        return std::unexpected(
            arg_error(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
    }
    // Points into call.args, so it stays valid only as long as the JSON that the CommandArgs
    // refers to.
    return &*found;
}

// A JSON string that is well-formed UTF-8: an encoded surrogate half (a lone "\ud800" carried through) is refused.
std::expected<std::string, std::string> read_string(const CommandArgs& call, std::string_view key,
                                                    const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::unexpected(arg_error(call.command, key, mismatch(value, "a string")));
    }
    // Read by reference so the text is copied only once, on return.
    const auto& text = value.get_ref<const std::string&>();
    if (!base::is_valid_utf8(text)) {
        return std::unexpected(
            arg_error(call.command, key, "invalid unicode code point: a lone surrogate in a string"));
    }
    return text;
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
        // Strings are cut by bytes, so a 100-byte string shows its first 64 bytes followed by
        // "...".
        constexpr std::size_t shown = 64;
        const auto& text = value.get_ref<const std::string&>();
        auto quoted =
            nlohmann::json(text.substr(0, shown)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (text.size() > shown) {
            // quoted.size() - 1 is the position of the closing quote, so the dots go inside the
            // quotes.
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
    const auto found = find_arg(*this, key);
    if (!found) {
        return std::unexpected(found.error());
    }
    return read_string(*this, key, **found);
}

std::expected<std::vector<std::string>, std::string> CommandArgs::string_list(std::string_view key) const {
    const auto found = find_arg(*this, key);
    if (!found) {
        return std::unexpected(found.error());
    }
    const nlohmann::json& value = **found;
    if (!value.is_array()) {
        return std::unexpected(arg_error(command, key, mismatch(value, "a sequence")));
    }
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const auto& element : value) {
        // Each element goes through the same check as a single string, and the first bad one fails
        // the whole list; its error names the list's key, not the element's index.
        auto text = read_string(*this, key, element);
        if (!text) {
            return std::unexpected(text.error());
        }
        items.push_back(std::move(*text));
    }
    return items;
}

} // namespace orvane::shell
