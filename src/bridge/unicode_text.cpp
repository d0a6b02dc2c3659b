/*
 * Upper-cases UTF-8 text with ICU's root-locale full mapping while passing malformed bytes through
 * unchanged. The loop splits the input into runs of valid text, upper-cases each run, and copies
 * every invalid sequence verbatim between them.
 */
#include "bridge/unicode_text.hpp"

#include "base/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orvane::bridge {
namespace {

void append_upper(std::string& out, std::string_view valid) {
    // The root locale: the full mapping of the Unicode data, without the Turkish or Lithuanian rules.
    icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
}

} // namespace

std::string to_upper_full(std::string_view text) {
    std::string out;
    // The reservation is only a starting size: the full mapping can lengthen text, as "ß" becomes
    // "SS".
    out.reserve(text.size());
    // run marks where the pending stretch of valid text began.
    std::size_t run = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const base::Utf8Char decoded = base::decode_utf8_at(text, pos);
        if (!decoded.valid) {
            append_upper(out, text.substr(run, pos - run));
            out.append(text.substr(pos, decoded.length));
            // The next valid stretch starts just after the invalid bytes that were copied.
            run = pos + decoded.length;
        }
        pos += decoded.length;
    }
    // The final stretch is flushed here; it is empty when the text ends in invalid bytes.
    append_upper(out, text.substr(run));
    return out;
}

} // namespace orvane::bridge
