/*
 * Helpers that read keys nested inside a JSON argument and word their type errors with the key's
 * full path.
 */
#include "framework/detail/core/nested_args.hpp"

namespace orvane::framework::detail {

std::string wrong_type(const std::string& key, const char* expected) {
    return "invalid type for key " + key + ": expected " + expected;
}

std::expected<std::optional<std::string>, std::string> optional_string_at(const Json& object, const char* key,
                                                                          const std::string& path) {
    const auto found = object.find(key);
    // A missing key and a null are both absent; a number under "title" with path "options." gives
    // "invalid type for key options.title: expected a string".
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        return std::unexpected(wrong_type(path + key, "a string"));
    }
    return found->get<std::string>();
}

} // namespace orvane::framework::detail
