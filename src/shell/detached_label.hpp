#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::shell {

inline constexpr std::size_t detached_label_limit = 48;

// Keeps ASCII letters, digits, "-" and "_", up to `limit` kept characters; everything else is skipped.
std::string sanitize_label(std::string_view text, std::size_t limit);

// The window label of a detached window for the label a caller asked for.
std::string detached_window_label(std::string_view requested);

} // namespace orvane::shell
