#pragma once

#include <string>
#include <string_view>

namespace orvane::url::detail {

// Decodes UTF-8 as the Encoding standard does: each maximal invalid subsequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);
void append_utf8(std::string& out, char32_t code_point);
std::string code_points_to_utf8(std::u32string_view code_points);
// Replaces invalid UTF-8 with U+FFFD and leaves valid text untouched.
std::string utf8_sanitize(std::string_view bytes);

} // namespace orvane::url::detail
