/*
 * Each reader looks up one key in a JSON object of command arguments and returns either the value
 * as a C++ type or an error text from missing_key or wrong_type. They keep one order: an absent
 * key first, then the kind check, then the conversion, so no conversion runs on a value of the
 * wrong kind. optional_bool_arg takes absence and null alike as no value, and any_arg checks
 * presence only.
 */
#include "framework/detail/core/typed_args.hpp"

#include "framework/detail/core/command_args.hpp"

#include <algorithm>
#include <limits>

namespace orvane::framework::detail {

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

// Integers pass too and are turned into the nearest double, so 2^53+1 reads as 2^53.
std::expected<double, std::string> number_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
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
    // Only values held as unsigned pass: -1 is signed and 3.0 is a float, so both fail; 4294967295
    // passes and 4294967296 fails.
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
    // Every element is checked before the conversion, so a mixed array gets the error text instead
    // of a throw; an empty array passes and gives an empty list.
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
    if (found->is_array()) {
        bytes.reserve(found->size());
        for (const auto& value : *found) {
            // Each element must be an unsigned integer of at most 255; a first bad one such as 256
            // or -1 ends the read with no partial result.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255) {
                return std::unexpected(wrong_type(key, "a list of bytes"));
            }
            bytes.push_back(static_cast<std::uint8_t>(value.get<std::uint64_t>()));
        }
        return bytes;
    }
    // A string, an object or any other value that is no array gets the same text as a bad element.
    return std::unexpected(wrong_type(key, "a list of bytes"));
}

std::expected<Json, std::string> any_arg(const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return std::unexpected(missing_key(key));
    }
    // A present null comes back as a null value, not as an error.
    return *found;
}

} // namespace orvane::framework::detail
