#include "bridge/unicode_text.hpp"

#include <array>
#include <cstdint>
#include <locale>
#include <optional>
#include <stdexcept>

namespace orvane::bridge {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Decoded {
    char32_t code;
    std::size_t length; // bytes consumed; an ill-formed subpart gives code U+FFFD
    bool valid;
};

// One step of the WHATWG/Unicode "maximal subpart" decoder.
Decoded decode_one(std::string_view bytes, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t first = byte(pos);
    if (first < 0x80) {
        return {first, 1, true};
    }
    std::size_t needed = 0;
    char32_t code = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        needed = 1;
        code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        needed = 2;
        code = first & 0x0F;
        lower = first == 0xE0 ? 0xA0 : 0x80;
        upper = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        needed = 3;
        code = first & 0x07;
        lower = first == 0xF0 ? 0x90 : 0x80;
        upper = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {replacement, 1, false};
    }
    std::size_t length = 1;
    for (std::size_t i = 0; i < needed; ++i) {
        if (pos + length >= bytes.size()) {
            return {replacement, length, false};
        }
        const std::uint8_t next = byte(pos + length);
        if (next < lower || next > upper) {
            return {replacement, length, false};
        }
        lower = 0x80;
        upper = 0xBF;
        code = (code << 6) | (next & 0x3F);
        ++length;
    }
    return {code, length, true};
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Start of the last character of text, when the text ends in a valid sequence.
std::optional<Decoded> decode_last(std::string_view text, std::size_t& start) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t pos = text.size() - 1;
    const std::size_t stop = text.size() >= 4 ? text.size() - 4 : 0;
    while (pos > stop && (static_cast<std::uint8_t>(text[pos]) & 0xC0) == 0x80) {
        --pos;
    }
    const Decoded decoded = decode_one(text, pos);
    if (!decoded.valid || pos + decoded.length != text.size()) {
        return std::nullopt;
    }
    start = pos;
    return decoded;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const Decoded first = decode_one(text, 0);
        if (!first.valid || !is_white_space(first.code)) {
            break;
        }
        text.remove_prefix(first.length);
    }
    std::size_t start = 0;
    while (const auto last = decode_last(text, start)) {
        if (!is_white_space(last->code)) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::string decode_utf8_lossy(std::string_view bytes, std::size_t max_chars) {
    std::string out;
    out.reserve(std::min(bytes.size(), max_chars * 4));
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < bytes.size() && count < max_chars; ++count) {
        const Decoded decoded = decode_one(bytes, pos);
        append_utf8(out, decoded.code);
        pos += decoded.length;
    }
    return out;
}

std::string to_upper_full(std::string_view text) {
    static const std::locale utf8 = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded decoded = decode_one(text, pos);
        if (!decoded.valid) {
            out.append(text.substr(pos, decoded.length));
        } else if (decoded.code == U'\u00DF') {
            out.append("SS"); // the one common character whose upper case is two characters
        } else {
            append_utf8(out, static_cast<char32_t>(std::toupper(static_cast<wchar_t>(decoded.code), utf8)));
        }
        pos += decoded.length;
    }
    return out;
}

} // namespace orvane::bridge
