#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::shell {

// Removes leading and trailing characters with the Unicode White_Space property from UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The first `max_chars` Unicode scalar values of UTF-8 text (a byte that starts no valid sequence counts as one).
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

} // namespace orvane::shell
