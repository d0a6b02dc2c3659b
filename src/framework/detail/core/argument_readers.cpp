/*
 * Reads typed values out of a command's JSON argument object by key, each reader giving either the
 * value or an error text built by missing_key or wrong_type. Required readers fail on an absent
 * key, while the optional readers treat an absent key and a null value alike as no value. Every
 * reader checks the type before calling get, so get only ever sees the type it asks for. The
 * overload of wrong_type that takes a string, together with optional_string_at, serves keys nested
 * inside an argument by putting the key's place in front of its name.
 */
#include "framework/detail/core/argument_readers.hpp"

#include <algorithm>
#include <limits>

namespace orvane::framework::detail {

std::string missing_key(const char* key) {
    return std::string("missing required key ") + key;
}

std::string wrong_type(const char* key, const char* expected) {
    return std::string("invalid type for key ") + key + ": expected " + expected;
}

// A present key whose value is not a string, null included, fails as a wrong type rather than as
// missing; for example {"event": 5} gives "invalid type for key event: expected a string".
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

// An absent key and a null value both give an empty optional, so callers cannot tell them apart;
// any other value that is not a string is still an error.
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
    // Only unsigned integer values pass, so -1 and 2.5 both fail here.
    if (!found->is_number_unsigned()) {
        return std::unexpected(wrong_type(key, "a non-negative integer"));
    }
    return found->get<std::uint64_t>();
}

// Accepts a bare unsigned number (7) or an object whose __channel is one ({"__channel": 7}), and
// both give 7. An object without a usable __channel, and a value of any other type, fall through
// to the single wrong-type error.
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

std::expected<bool, std::string> bool_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    if (!found->is_boolean()) {
        return std::unexpected(wrong_type(key, "a boolean"));
    }
    return found->get<bool>();
}

std::expected<std::optional<bool>, std::string> optional_bool_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        return std::unexpected(wrong_type(key, "a boolean"));
    }
    return found->get<bool>();
}

std::expected<double, std::string> number_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    // Any JSON number passes, integer or not, and is read as a double.
    if (!found->is_number()) {
        return std::unexpected(wrong_type(key, "a number"));
    }
    return found->get<double>();
}

std::expected<std::uint32_t, std::string> size_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    // The bound is checked on the 64-bit value before the narrowing cast, so 4294967296 fails
    // instead of wrapping to 0.
    if (!found->is_number_unsigned() || found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(wrong_type(key, "a non-negative 32-bit integer"));
    }
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

std::expected<std::vector<std::string>, std::string> string_list_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    // Every element is checked before conversion, so ["a", 1] fails as a whole; an empty array
    // passes and gives an empty vector.
    if (!found->is_array() || !std::ranges::all_of(*found, [](const Json& v) { return v.is_string(); })) {
        return std::unexpected(wrong_type(key, "a list of strings"));
    }
    return found->get<std::vector<std::string>>();
}

std::expected<std::vector<std::uint8_t>, std::string> bytes_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    std::vector<std::uint8_t> bytes;
    // Only an array is read; a value of any other type, a string included, fails with the same
    // error.
    if (found->is_array()) {
        bytes.reserve(found->size());
        for (const auto& value : *found) {
            // The first element that is not an unsigned integer up to 255, such as 256 or -1,
            // fails the whole argument, and no partial bytes are returned.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
                return std::unexpected(wrong_type(key, "a list of bytes"));
            }
            bytes.push_back(static_cast<std::uint8_t>(value.get<std::uint64_t>()));
        }
        return bytes;
    }
    return std::unexpected(wrong_type(key, "a list of bytes"));
}

// Only presence is checked, so a null value comes back as null instead of counting as absent.
std::expected<Json, std::string> any_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    return *found;
}

// Takes the key as a string so that a caller can pass a path joined to a key; the message reads
// the same as the one from the const char* overload.
std::string wrong_type(const std::string& key, const char* expected) {
    return "invalid type for key " + key + ": expected " + expected;
}

// Follows the rules of optional_string_arg, but an error names path plus key: with path "options."
// and key "title" it reads "invalid type for key options.title: expected a string".
std::expected<std::optional<std::string>, std::string> optional_string_at(const Json& object, const char* key,
                                                                          const std::string& path) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        return std::unexpected(wrong_type(path + key, "a string"));
    }
    return found->get<std::string>();
}

} // namespace orvane::framework::detail
