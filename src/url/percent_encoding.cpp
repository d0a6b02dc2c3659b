/*
 * Percent-encodes and decodes bytes for the URL parser and serializer. Each EncodeSet is a set of
 * bytes to escape, computed once by compute_in_set into a 256-entry bit table that in_encode_set
 * reads.
 */
#include "url/percent_encoding.hpp"

#include "base/ascii.hpp"

#include <array>
#include <cstdint>

namespace orvane::url {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

} // namespace

namespace {

constexpr bool compute_in_set(unsigned char c, EncodeSet set) {
    // Controls, DEL and every non-ASCII byte are in all sets.
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    // Most sets extend another: Query is inside SpecialQuery and Path, Path inside Userinfo,
    // Userinfo inside Component, and Component inside FormUrlencoded.
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
        return compute_in_set(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
        return compute_in_set(c, EncodeSet::Query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
        return compute_in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
               (c >= '[' && c <= '^') || c == '|';
    case EncodeSet::Component:
        return compute_in_set(c, EncodeSet::Userinfo) || (c >= '$' && c <= '&') || c == '+' || c == ',';
    case EncodeSet::FormUrlencoded:
        return compute_in_set(c, EncodeSet::Component) || c == '!' || (c >= '\'' && c <= ')') || c == '~';
    }
    return true;
}

constexpr std::size_t set_count = static_cast<std::size_t>(EncodeSet::FormUrlencoded) + 1;

// One bit per set for every byte, built at compile time so that it is ready for other static initialisers.
constexpr std::array<std::uint8_t, 256> set_table = [] {
    // There are eight sets, so each byte's membership fits in the eight bits of one entry.
    std::array<std::uint8_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        for (std::size_t s = 0; s < set_count; ++s) {
            if (compute_in_set(static_cast<unsigned char>(c), static_cast<EncodeSet>(s))) {
                table[c] |= static_cast<std::uint8_t>(1u << s);
            }
        }
    }
    return table;
}();

} // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
    // Bit s holds set s: '`' is in Fragment (bit 1) but not Query (bit 2).
    return (set_table[c] >> static_cast<unsigned>(set)) & 1u;
}

void percent_encode_append(std::string& out, std::string_view utf8, EncodeSet set, bool space_as_plus) {
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (space_as_plus && c == ' ') {
            out.push_back('+');
        } else if (in_encode_set(c, set)) {
            out.push_back('%');
            // Byte 0xC3 becomes "%C3": high nibble 12, low nibble 3.
            out.push_back(hex_digits[c >> 4]);
            out.push_back(hex_digits[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
}

std::string percent_encode(std::string_view utf8, EncodeSet set, bool space_as_plus) {
    std::string out;
    out.reserve(utf8.size());
    percent_encode_append(out, utf8, set, space_as_plus);
    return out;
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A '%' without two hex digits after it, as in "%zz", is copied literally.
        if (input[i] == '%' && i + 2 < input.size() && base::hex_value(input[i + 1]) >= 0 &&
            base::hex_value(input[i + 2]) >= 0) {
            out.push_back(static_cast<char>(base::hex_value(input[i + 1]) * 16 + base::hex_value(input[i + 2])));
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

} // namespace orvane::url
