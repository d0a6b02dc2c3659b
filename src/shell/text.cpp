/*
 * Cuts UTF-8 text after a count of characters without splitting a valid sequence.
 */
#include "shell/text.hpp"

#include "base/utf8.hpp"

namespace orvane::shell {

std::string_view utf8_prefix(std::string_view text, std::size_t max_chars) {
    std::size_t at = 0;
    for (std::size_t count = 0; count < max_chars && at < text.size(); ++count) {
        const base::Utf8Char c = base::decode_utf8_at(text, at);
        // An invalid byte advances by one, so the loop always moves forward and ends.
        at += c.valid ? c.length : 1;
    }
    return text.substr(0, at);
}

} // namespace orvane::shell
