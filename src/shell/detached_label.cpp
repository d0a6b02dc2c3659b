/*
 * Turns a requested detached-window label into one made only of ASCII letters, digits, "-" and "_"
 * that always starts with "detached-".
 */
#include "shell/detached_label.hpp"

namespace orvane::shell {
namespace {

constexpr std::string_view prefix = "detached-";

bool is_label_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

std::string sanitize_label(std::string_view text, std::size_t limit) {
    std::string kept;
    // Bytes of multi-byte characters are never ASCII, so walking bytes skips whole characters.
    for (const char c : text) {
        if (kept.size() >= limit) {
            break;
        }
        if (is_label_char(c)) {
            kept.push_back(c);
        }
    }
    return kept;
}

std::string detached_window_label(std::string_view requested) {
    auto sanitized = sanitize_label(requested, detached_label_limit);
    if (sanitized.empty()) {
        return std::string(prefix) + "window";
    }
    // A label that already has the prefix is not prefixed twice; e.g. "detached-a b" gives
    // "detached-ab", "x!" gives "detached-x", and "!!" gives "detached-window".
    if (sanitized.starts_with(prefix)) {
        return sanitized;
    }
    return std::string(prefix) + sanitized;
}

} // namespace orvane::shell
