/*
 * Measures and cuts UTF-8 text by scalar values, which are counted as bytes that are not
 * continuation bytes, into chunks of chunk_chars each. It also parses the stored chunk count
 * strictly.
 */
#include "session_store/chunks.hpp"

#include "base/utf8.hpp"

#include <charconv>

namespace orvane::session_store {

// "héllo" is 6 bytes but counts 5, since é's second byte is a continuation.
std::size_t char_count(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        n += base::is_utf8_continuation(c) ? 0 : 1;
    return n;
}

// Cuts only at lead bytes or the end, so no character is split. Empty input gives no chunks. 1800
// characters give two chunks of 900, and 1801 give three, the last holding one.
std::vector<std::string> split_chunks(std::string_view utf8) {
    std::vector<std::string> chunks;
    std::size_t start = 0;
    std::size_t chars = 0;
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
        const bool boundary = i == utf8.size() || !base::is_utf8_continuation(utf8[i]);
        if (!boundary)
            continue;
        if (chars == chunk_chars || (i == utf8.size() && i > start)) {
            chunks.emplace_back(utf8.substr(start, i - start));
            start = i;
            chars = 0;
        }
        if (i < utf8.size())
            ++chars;
    }
    return chunks;
}

// A lone "+" or "++5" fails. A value past 64 bits makes from_chars report out of range, which also
// gives nullopt.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace orvane::session_store
