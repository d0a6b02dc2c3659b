/*
 * Trims Unicode white space from both ends of UTF-8 text by narrowing the view, without copying.
 * The front is stripped by decoding forward. The back is stripped by finding where the last
 * character starts and decoding it, repeating while that character is white space.
 */
#include "base/white_space.hpp"

#include "base/utf8.hpp"

namespace orvane::base {
namespace {

// Bytes of the White_Space character that ends the text, or 0 when the text ends in anything else.
std::size_t trailing_white_space(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // A character is at most four bytes, so the search back is bounded; for text ending in E3 80
    // 80 (U+3000), start lands three bytes before the end.
    const std::size_t start = utf8_char_start(text, text.size() - 1, text.size() >= 4 ? text.size() - 4 : 0);
    const Utf8Char last = decode_utf8_at(text, start);
    // The decoded character must reach exactly the end; a cut-short sequence stops the trimming.
    return last.valid && start + last.length == text.size() && is_white_space(last.code) ? last.length : 0;
}

} // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char first = decode_utf8_at(text, 0);
        if (!first.valid || !is_white_space(first.code)) {
            break;
        }
        text.remove_prefix(first.length);
    }
    while (const std::size_t length = trailing_white_space(text)) {
        text.remove_suffix(length);
    }
    return text;
}

} // namespace orvane::base
