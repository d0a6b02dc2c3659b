/*
 * Builds whole-text conversions on decode_utf8_at, each stepping by the length the decoder reports
 * so that an ill-formed run becomes a single U+FFFD. decode_utf8_lossy and utf8_to_code_points
 * keep the decoder's code point as it is, which is already U+FFFD for bad bytes. utf8_sanitize
 * instead copies valid sequences byte for byte and writes U+FFFD itself.
 */
#include "base/utf8_text.hpp"

#include "base/utf8.hpp"

#include <algorithm>

namespace orvane::base {

namespace {

constexpr char32_t replacement = 0xFFFD;

} // namespace

std::string decode_utf8_lossy(std::string_view bytes, std::size_t max_chars) {
    std::string out;
    // At most four bytes per kept character, capped at the input's length; one ill-formed byte
    // becomes three output bytes, so the string may still grow.
    out.reserve(std::min(bytes.size(), max_chars * 4));
    std::size_t pos = 0;
    // A max_chars of 0 gives an empty string; each U+FFFD counts as one character.
    for (std::size_t count = 0; pos < bytes.size() && count < max_chars; ++count) {
        const Utf8Char c = decode_utf8_at(bytes, pos);
        append_utf8(out, c.code);
        pos += c.length;
    }
    return out;
}

std::u32string utf8_to_code_points(std::string_view utf8) {
    std::u32string out;
    // One code point per byte is the most there can be.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Char c = decode_utf8_at(utf8, pos);
        out.push_back(c.code);
        pos += c.length;
    }
    return out;
}

std::string code_points_to_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t cp : code_points) {
        append_utf8(out, cp);
    }
    return out;
}

std::string utf8_sanitize(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Char c = decode_utf8_at(bytes, pos);
        if (c.valid) {
            out.append(bytes.substr(pos, c.length));
        } else {
            append_utf8(out, replacement);
        }
        pos += c.length;
    }
    return out;
}

} // namespace orvane::base
