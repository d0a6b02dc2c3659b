/*
 * Converts between UTF-8 bytes and code points for the URL code. next_code_point decodes one
 * sequence at a time and both utf8_to_code_points and utf8_sanitize loop over it, so each maximal
 * invalid subsequence yields one U+FFFD.
 */
#include "url/unicode.hpp"

namespace orvane::url::detail {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Returns the code point at `i` and advances `i`; an invalid sequence yields U+FFFD and consumes its maximal subpart.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) {
        return b0;
    }
    int needed = 0;
    char32_t cp = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    // Leading bytes C0, C1 and F5 to FF are rejected, and the narrowed second-byte ranges exclude
    // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lower = 0xA0;
        } else if (b0 == 0xED) {
            upper = 0x9F;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lower = 0x90;
        } else if (b0 == 0xF4) {
            upper = 0x8F;
        }
    } else {
        return replacement;
    }
    for (int k = 0; k < needed; ++k) {
        if (i >= s.size()) {
            return replacement;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        // The bad byte is not consumed, so E0 80 gives two U+FFFD: one for E0, and one for 80 as a
        // stray continuation.
        if (b < lower || b > upper) {
            return replacement;
        }
        // Only the second byte has narrowed bounds; later ones use the full continuation range.
        lower = 0x80;
        upper = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

} // namespace

std::u32string utf8_to_code_points(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
        } else {
            out.push_back(next_code_point(utf8, i));
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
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
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(bytes, i);
        // A literally encoded U+FFFD is copied as its own bytes; any other sequence that decodes
        // to U+FFFD becomes one U+FFFD.
        if (cp == replacement && bytes.substr(start, i - start) != "\xEF\xBF\xBD") {
            append_utf8(out, replacement);
        } else {
            out.append(bytes.substr(start, i - start));
        }
    }
    return out;
}

} // namespace orvane::url::detail
