/*
 * Reads string, optional string, id and callback-channel arguments from a command's JSON argument
 * object by key. Failures come back as the missing-key or wrong-type texts built here.
 */
#include "framework/detail/core/command_args.hpp"

namespace orvane::framework::detail {

std::string missing_key(const char* key) {
    return std::string("missing required key ") + key;
}

std::string wrong_type(const char* key, const char* expected) {
    return std::string("invalid type for key ") + key + ": expected " + expected;
}

std::expected<std::string, std::string> string_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    if (!found->is_string()) {
        return std::unexpected(wrong_type(key, "a string"));
    }
    return found->get<std::string>();
}

// An absent key and a null value both count as no value; any other value that is not a string is
// an error.
std::expected<std::optional<std::string>, std::string> optional_string_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        return std::unexpected(wrong_type(key, "a string"));
    }
    return found->get<std::string>();
}

std::expected<std::uint64_t, std::string> id_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    // Only unsigned integers pass, so -3 and 1.5 are refused.
    if (!found->is_number_unsigned()) {
        return std::unexpected(wrong_type(key, "a non-negative integer"));
    }
    return found->get<std::uint64_t>();
}

// Accepts 7 or {"__channel": 7}, and both give 7; an object without an unsigned __channel falls
// through to the wrong-type error.
std::expected<std::uint64_t, std::string> channel_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    if (found->is_number_unsigned()) {
        return found->get<std::uint64_t>();
    }
    if (found->is_object()) {
        const auto channel = found->find("__channel");
        if (channel != found->end() && channel->is_number_unsigned()) {
            return channel->get<std::uint64_t>();
        }
    }
    return std::unexpected(wrong_type(key, "a callback channel"));
}

} // namespace orvane::framework::detail
