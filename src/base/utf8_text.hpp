#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whole-text conversions over the decoder of base/utf8.hpp, each with its own policy for ill-formed input.
namespace orvane::base {

// Replaces each maximal ill-formed subsequence with one U+FFFD and keeps at most max_chars scalar values.
std::string decode_utf8_lossy(std::string_view bytes, std::size_t max_chars);

// Decodes UTF-8 as the Encoding standard does: each maximal invalid subsequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);
std::string code_points_to_utf8(std::u32string_view code_points);
// Replaces invalid UTF-8 with U+FFFD and leaves valid text untouched.
std::string utf8_sanitize(std::string_view bytes);

} // namespace orvane::base
