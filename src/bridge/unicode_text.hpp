#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::bridge {

// Removes leading and trailing characters with the Unicode White_Space property. Bytes that are not valid UTF-8
// stop the trimming, so they are never cut apart.
std::string_view trim_white_space(std::string_view text);

// Decodes bytes as UTF-8, replacing each maximal ill-formed subsequence with one U+FFFD, and keeps at most
// max_chars Unicode scalar values.
std::string decode_utf8_lossy(std::string_view bytes, std::size_t max_chars);

// Upper-cases by the platform's Unicode case table (plus the sharp s); invalid bytes are kept as they are.
std::string to_upper_full(std::string_view text);

} // namespace orvane::bridge
