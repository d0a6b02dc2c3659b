#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::url {

// One step of UTF-8 decoding. An ill-formed sequence gives U+FFFD with `valid` false and spans its maximal subpart,
// as the Encoding standard's decoder does.
struct Utf8Char {
    char32_t code;
    std::size_t length; // bytes consumed, at least 1
    bool valid;
};

// Decodes the character that starts at `pos`, which must be inside `bytes`.
Utf8Char decode_utf8_at(std::string_view bytes, std::size_t pos);
// Well-formed UTF-8 only: overlong forms, encoded surrogates and values past U+10FFFF are refused.
bool is_valid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);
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
