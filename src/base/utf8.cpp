/*
 * Implements the UTF-8 decoder and encoder declared alongside it. decode_utf8_at classifies the
 * lead byte and narrows the allowed range of the second byte to reject overlong, surrogate and
 * out-of-range forms. It then folds in six bits per continuation byte, and on a bad or missing
 * byte stops so that the ill-formed length covers only the bytes already accepted. is_valid_utf8
 * walks text with it, utf8_char_start walks backwards over continuation bytes, and encode_utf8 and
 * append_utf8 write the inverse.
 */
#include "base/utf8.hpp"

namespace orvane::base {

namespace {

constexpr char32_t replacement = 0xFFFD;

} // namespace

Utf8Char decode_utf8_at(std::string_view bytes, std::size_t pos) {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    if (first < 0x80) {
        return {first, 1, true};
    }
    int needed = 0;
    char32_t code = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // C0 and C1 would only encode values below 0x80, so they take the invalid branch together with
    // F5 through FF and bare continuation bytes.
    if (first >= 0xC2 && first <= 0xDF) {
        needed = 1;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        needed = 2;
        code = first & 0x0F;
        // E0 followed by 0x80–0x9F would encode a value below U+0800, and ED followed by 0xA0–0xBF
        // would encode U+D800–U+DFFF.
        if (first == 0xE0) {
            lower = 0xA0;
        } else if (first == 0xED) {
            upper = 0x9F;
        }
    } else if (first >= 0xF0 && first <= 0xF4) {
        needed = 3;
        code = first & 0x07;
        // F0 needs at least 0x90 to reach U+10000, and F4 allows at most 0x8F to stay at or below
        // U+10FFFF.
        if (first == 0xF0) {
            lower = 0x90;
        } else if (first == 0xF4) {
            upper = 0x8F;
        }
    } else {
        return {replacement, 1, false};
    }
    std::size_t length = 1;
    for (int k = 0; k < needed; ++k) {
        // `length` counts only the bytes accepted so far: for E2 82 41 the result spans two bytes,
        // and decoding resumes at the 41.
        if (pos + length >= bytes.size()) {
            return {replacement, length, false};
        }
        const auto next = static_cast<unsigned char>(bytes[pos + length]);
        if (next < lower || next > upper) {
            return {replacement, length, false};
        }
        // Only the second byte has a narrowed range; later bytes accept any continuation byte.
        lower = 0x80;
        upper = 0xBF;
        // Example: E2 82 AC gives 0x2, then (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
        code = (code << 6) | (next & 0x3F);
        ++length;
    }
    return {code, length, true};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = decode_utf8_at(text, pos);
        if (!c.valid) {
            return false;
        }
        pos += c.length;
    }
    return true;
}

std::size_t utf8_char_start(std::string_view bytes, std::size_t at, std::size_t floor) {
    // Stops at `floor` even on a continuation byte, and leaves `at` alone when it is at or past
    // the end.
    while (at > floor && at < bytes.size() && is_utf8_continuation(bytes[at])) {
        --at;
    }
    return at;
}

std::size_t encode_utf8(char32_t cp, char* out) {
    const auto put = [out](std::size_t i, char32_t bits) { out[i] = static_cast<char>(bits); };
    if (cp < 0x80) {
        put(0, cp);
        return 1;
    }
    if (cp < 0x800) {
        put(0, 0xC0 | (cp >> 6));
        put(1, 0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        put(0, 0xE0 | (cp >> 12));
        put(1, 0x80 | ((cp >> 6) & 0x3F));
        put(2, 0x80 | (cp & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (cp >> 18));
    put(1, 0x80 | ((cp >> 12) & 0x3F));
    put(2, 0x80 | ((cp >> 6) & 0x3F));
    put(3, 0x80 | (cp & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, encode_utf8(cp, bytes));
}

} // namespace orvane::base
