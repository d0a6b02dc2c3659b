#pragma once

#include <string_view>

namespace orvane::base {

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes leading and trailing White_Space characters from UTF-8 text. Bytes that are not valid UTF-8 stop the
// trimming, so they are never cut apart.
std::string_view trim_white_space(std::string_view text);

} // namespace orvane::base
