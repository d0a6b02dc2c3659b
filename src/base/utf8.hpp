#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one UTF-8 decoder of the program. libc's mbrtowc follows the process locale and ICU is linked by one layer
// only, so it is written here; callers choose their own policy for ill-formed input from what it reports.
namespace orvane::base {

// One step of UTF-8 decoding. A well-formed sequence (overlong forms, encoded surrogates and values past U+10FFFF are
// not) gives its code point with `valid` true. An ill-formed one gives U+FFFD with `valid` false and spans its maximal
// subpart, as the Encoding standard's decoder does; a caller that replaces byte by byte advances by one instead.
struct Utf8Char {
    char32_t code;
    std::size_t length; // bytes consumed, at least 1
    bool valid;
};

// Decodes the character that starts at `pos`, which must be inside `bytes`.
Utf8Char decode_utf8_at(std::string_view bytes, std::size_t pos);
bool is_valid_utf8(std::string_view text);
// Whether a byte continues a UTF-8 sequence rather than beginning one.
constexpr bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
// Where the character that byte `at` falls in begins, looking back no further than `floor`: `at` itself when it
// begins one (or is the end), else the nearest lead byte after `floor`, else `floor`. Cutting there keeps every
// character whole on both sides.
std::size_t utf8_char_start(std::string_view bytes, std::size_t at, std::size_t floor = 0);
// Writes the UTF-8 form of a scalar value to `out`, which has room for four bytes; gives its length in bytes.
std::size_t encode_utf8(char32_t code_point, char* out);
// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t code_point);

} // namespace orvane::base
