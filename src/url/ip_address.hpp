#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::url {

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    static Ipv4Address from_uint(std::uint32_t value);
    std::uint32_t to_uint() const;
    std::string to_string() const;
    bool operator==(const Ipv4Address&) const = default;
};

struct Ipv6Address {
    std::array<std::uint8_t, 16> octets{};

    static Ipv6Address from_pieces(const std::array<std::uint16_t, 8>& pieces);
    std::array<std::uint16_t, 8> pieces() const;
    // Compressed form without brackets, e.g. "fe80::1".
    std::string to_string() const;
    bool operator==(const Ipv6Address&) const = default;
};

using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// Strict textual forms only: IPv4 "a.b.c.d" with decimal parts 0-255 and no leading zeros; IPv6 in its text form
// (hex pieces, one "::", an optional dotted IPv4 tail) without brackets or zone.
std::optional<Ipv4Address> parse_ipv4_strict(std::string_view text);
std::optional<Ipv6Address> parse_ipv6_strict(std::string_view text);
std::optional<IpAddress> parse_ip_address(std::string_view text);

bool is_unspecified(const Ipv4Address& a);   // 0.0.0.0
bool is_this_network(const Ipv4Address& a);  // 0.0.0.0/8
bool is_loopback(const Ipv4Address& a);      // 127.0.0.0/8
bool is_private(const Ipv4Address& a);       // 10/8, 172.16/12, 192.168/16
bool is_shared(const Ipv4Address& a);        // 100.64.0.0/10
bool is_link_local(const Ipv4Address& a);    // 169.254.0.0/16
bool is_multicast(const Ipv4Address& a);     // 224.0.0.0/4
bool is_broadcast(const Ipv4Address& a);     // 255.255.255.255
bool is_documentation(const Ipv4Address& a); // 192.0.2/24, 198.51.100/24, 203.0.113/24

bool is_unspecified(const Ipv6Address& a);   // ::
bool is_loopback(const Ipv6Address& a);      // ::1
bool is_link_local(const Ipv6Address& a);    // fe80::/10
bool is_site_local(const Ipv6Address& a);    // fec0::/10
bool is_unique_local(const Ipv6Address& a);  // fc00::/7
bool is_multicast(const Ipv6Address& a);     // ff00::/8
bool is_documentation(const Ipv6Address& a); // 2001:db8::/32
// Either family, dispatched to the helpers above.
bool is_unspecified(const IpAddress& a);
bool is_loopback(const IpAddress& a);
bool is_link_local(const IpAddress& a);
bool is_multicast(const IpAddress& a);
bool is_documentation(const IpAddress& a);
std::string to_string(const IpAddress& a);

// ::ffff:a.b.c.d gives a.b.c.d; every other address nullopt.
std::optional<Ipv4Address> to_ipv4_mapped(const Ipv6Address& a);

} // namespace orvane::url
