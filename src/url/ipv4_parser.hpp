#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orvane::url::detail {

// The URL standard's host forms: IPv4 with decimal, octal and hexadecimal parts and fewer than four parts, and IPv6
// with compression and an embedded dotted IPv4 tail.
bool ends_in_a_number(std::string_view domain);
std::expected<std::uint32_t, std::string> parse_ipv4_number_forms(std::string_view input);
std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6_pieces(std::string_view input);

} // namespace orvane::url::detail
