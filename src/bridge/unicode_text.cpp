#include "bridge/unicode_text.hpp"

#include <locale>
#include <stdexcept>

namespace orvane::bridge {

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
        const url::Utf8Char decoded = url::decode_utf8_at(text, pos);
        if (!decoded.valid) {
            out.append(text.substr(pos, decoded.length));
        } else if (decoded.code == U'\u00DF') {
            out.append("SS"); // the one common character whose upper case is two characters
        } else {
            url::append_utf8(out, static_cast<char32_t>(std::toupper(static_cast<wchar_t>(decoded.code), utf8)));
        }
        pos += decoded.length;
    }
    return out;
}

} // namespace orvane::bridge
