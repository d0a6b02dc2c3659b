#pragma once

#include "base/utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::url {

// The decoder is the program's one (base/utf8.hpp); the URL code names it as its own.
using base::append_utf8;
using base::decode_utf8_at;
using base::is_valid_utf8;
using base::Utf8Char;

// Replaces each maximal ill-formed subsequence with one U+FFFD and keeps at most max_chars scalar values.
std::string decode_utf8_lossy(std::string_view bytes, std::size_t max_chars);

} // namespace orvane::url

namespace orvane::url::detail {

// Decodes UTF-8 as the Encoding standard does: each maximal invalid subsequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);
std::string code_points_to_utf8(std::u32string_view code_points);
// Replaces invalid UTF-8 with U+FFFD and leaves valid text untouched.
std::string utf8_sanitize(std::string_view bytes);

} // namespace orvane::url::detail
