#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::session_store {

inline constexpr std::size_t chunk_chars = 900;
inline constexpr std::size_t max_chunks = 16;

// Lengths count Unicode scalar values of valid UTF-8 text, never bytes.
std::size_t char_count(std::string_view utf8);
std::vector<std::string> split_chunks(std::string_view utf8);

// Decimal digits with an optional single leading '+'; anything else, or a value past 64 bits, does not parse.
std::optional<std::uint64_t> parse_count(std::string_view text);

} // namespace orvane::session_store
