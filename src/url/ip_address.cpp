/*
 * Holds IPv4 and IPv6 addresses as octet arrays with the most significant byte first. It provides
 * parsers for the plain dotted-decimal and standard IPv6 text forms, plus range predicates.
 * Conversions go through the octets: from_uint and from_pieces fill them, and to_uint and pieces
 * read them back. to_string reuses the host serializers, so both modules print the same text. The
 * IpAddress overloads dispatch through std::visit to the per-family functions.
 */
#include "url/ip_address.hpp"

#include "base/ascii.hpp"
#include "url/host.hpp"

namespace orvane::url {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// High byte first: 0x7F000001 gives {127, 0, 0, 1}.
Ipv4Address Ipv4Address::from_uint(std::uint32_t v) {
    return {{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
             static_cast<std::uint8_t>(v)}};
}

std::uint32_t Ipv4Address::to_uint() const {
    return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) | (std::uint32_t{octets[2]} << 8) |
           octets[3];
}

std::string Ipv4Address::to_string() const {
    return serialize_ipv4(to_uint());
}

Ipv6Address Ipv6Address::from_pieces(const std::array<std::uint16_t, 8>& pieces) {
    Ipv6Address a;
    for (std::size_t i = 0; i < 8; ++i) {
        a.octets[2 * i] = static_cast<std::uint8_t>(pieces[i] >> 8);
        a.octets[2 * i + 1] = static_cast<std::uint8_t>(pieces[i]);
    }
    return a;
}

std::array<std::uint16_t, 8> Ipv6Address::pieces() const {
    std::array<std::uint16_t, 8> p{};
    for (std::size_t i = 0; i < 8; ++i) {
        // The octets promote to int before the shift, so no bits are lost: {0xfe, 0x80} gives
        // 0xfe80.
        p[i] = static_cast<std::uint16_t>((octets[2 * i] << 8) | octets[2 * i + 1]);
    }
    return p;
}

std::string Ipv6Address::to_string() const {
    return serialize_ipv6(pieces());
}

std::optional<Ipv4Address> parse_ipv4_strict(std::string_view text) {
    Ipv4Address a;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        // At most three digits are read per part, so the value stays at or below 999. With "1234",
        // the parser stops after "123" and then fails at the "." or end-of-text check.
        while (pos < text.size() && is_digit(text[pos]) && pos - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        const std::size_t length = pos - start;
        // Rejects an empty part, a value above 255, or a leading zero: "01" fails, while "0"
        // passes.
        if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) {
            return std::nullopt;
        }
        a.octets[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    // Leftover text after the fourth part fails, so "1.2.3.4." is rejected.
    if (pos != text.size()) {
        return std::nullopt;
    }
    return a;
}

std::optional<Ipv6Address> parse_ipv6_strict(std::string_view text) {
    std::array<std::uint16_t, 8> pieces{};
    std::size_t count = 0;
    std::optional<std::size_t> compress;
    std::size_t pos = 0;
    // A leading "::" sets the compression point before any piece. A single leading ":" is invalid.
    if (text.starts_with("::")) {
        compress = 0;
        pos = 2;
    } else if (text.starts_with(':')) {
        return std::nullopt;
    }
    while (pos < text.size()) {
        if (count == 8) {
            return std::nullopt;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        // Reads up to four hex digits per piece. A fifth digit leaves pos on a hex digit, which
        // then fails the ":" check.
        while (pos < text.size() && pos - start < 4 && base::hex_value(text[pos]) >= 0) {
            value = value * 16 + static_cast<unsigned>(base::hex_value(text[pos]));
            ++pos;
        }
        if (pos < text.size() && text[pos] == '.') {
            if (count > 6) {
                return std::nullopt;
            }
            const auto v4 = parse_ipv4_strict(text.substr(start));
            if (!v4) {
                return std::nullopt;
            }
            pieces[count++] = static_cast<std::uint16_t>((v4->octets[0] << 8) | v4->octets[1]);
            pieces[count++] = static_cast<std::uint16_t>((v4->octets[2] << 8) | v4->octets[3]);
            pos = text.size();
            break;
        }
        if (pos == start) {
            return std::nullopt;
        }
        pieces[count++] = static_cast<std::uint16_t>(value);
        if (pos == text.size()) {
            break;
        }
        if (text[pos] != ':') {
            return std::nullopt;
        }
        ++pos;
        // A second ":" right after a separator marks the compression point at the number of pieces
        // read so far. A second "::" fails, and so does a single trailing ":".
        if (pos < text.size() && text[pos] == ':') {
            if (compress) {
                return std::nullopt;
            }
            compress = count;
            ++pos;
        } else if (pos == text.size()) {
            return std::nullopt;
        }
    }
    // "::" stands for at least one zero piece, so eight explicit pieces are rejected. The pieces
    // after the point move to the end: "1::2" has count 2, compress 1 and tail 1, giving out[0]=1
    // and out[7]=2.
    if (compress) {
        if (count == 8) {
            return std::nullopt;
        }
        std::array<std::uint16_t, 8> out{};
        const std::size_t tail = count - *compress;
        for (std::size_t i = 0; i < *compress; ++i) {
            out[i] = pieces[i];
        }
        for (std::size_t i = 0; i < tail; ++i) {
            out[8 - tail + i] = pieces[*compress + i];
        }
        pieces = out;
    } else if (count != 8) {
        return std::nullopt;
    }
    return Ipv6Address::from_pieces(pieces);
}

// IPv4 is tried first, and IPv6 only if that fails.
std::optional<IpAddress> parse_ip_address(std::string_view text) {
    if (auto v4 = parse_ipv4_strict(text)) {
        return IpAddress{*v4};
    }
    if (auto v6 = parse_ipv6_strict(text)) {
        return IpAddress{*v6};
    }
    return std::nullopt;
}

bool is_unspecified(const Ipv4Address& a) {
    return a.to_uint() == 0;
}
bool is_this_network(const Ipv4Address& a) {
    return a.octets[0] == 0;
}
bool is_loopback(const Ipv4Address& a) {
    return a.octets[0] == 127;
}
bool is_private(const Ipv4Address& a) {
    return a.octets[0] == 10 || (a.octets[0] == 172 && (a.octets[1] & 0xF0) == 16) ||
           (a.octets[0] == 192 && a.octets[1] == 168);
}
bool is_shared(const Ipv4Address& a) {
    // The top two bits of the second octet must be 01, which allows 64 to 127.
    return a.octets[0] == 100 && (a.octets[1] & 0xC0) == 64;
}
bool is_link_local(const Ipv4Address& a) {
    return a.octets[0] == 169 && a.octets[1] == 254;
}
bool is_multicast(const Ipv4Address& a) {
    return (a.octets[0] & 0xF0) == 224;
}
bool is_broadcast(const Ipv4Address& a) {
    return a.to_uint() == 0xFFFFFFFFu;
}
bool is_documentation(const Ipv4Address& a) {
    const auto [b0, b1, b2, b3] = a.octets;
    (void)b3;
    return (b0 == 192 && b1 == 0 && b2 == 2) || (b0 == 198 && b1 == 51 && b2 == 100) ||
           (b0 == 203 && b1 == 0 && b2 == 113);
}

bool is_unspecified(const Ipv6Address& a) {
    return a.octets == std::array<std::uint8_t, 16>{};
}
bool is_loopback(const Ipv6Address& a) {
    std::array<std::uint8_t, 16> one{};
    one[15] = 1;
    return a.octets == one;
}
bool is_link_local(const Ipv6Address& a) {
    // The top two bits of the second octet must be 10, which allows 0x80 to 0xBF.
    return a.octets[0] == 0xFE && (a.octets[1] & 0xC0) == 0x80;
}
bool is_site_local(const Ipv6Address& a) {
    return a.octets[0] == 0xFE && (a.octets[1] & 0xC0) == 0xC0;
}
bool is_unique_local(const Ipv6Address& a) {
    // Masking the low bit accepts both 0xFC and 0xFD.
    return (a.octets[0] & 0xFE) == 0xFC;
}
bool is_multicast(const Ipv6Address& a) {
    return a.octets[0] == 0xFF;
}
bool is_documentation(const Ipv6Address& a) {
    return a.octets[0] == 0x20 && a.octets[1] == 0x01 && a.octets[2] == 0x0D && a.octets[3] == 0xB8;
}

bool is_unspecified(const IpAddress& a) {
    return std::visit([](const auto& v) { return is_unspecified(v); }, a);
}
bool is_loopback(const IpAddress& a) {
    return std::visit([](const auto& v) { return is_loopback(v); }, a);
}
bool is_link_local(const IpAddress& a) {
    return std::visit([](const auto& v) { return is_link_local(v); }, a);
}
bool is_multicast(const IpAddress& a) {
    return std::visit([](const auto& v) { return is_multicast(v); }, a);
}
bool is_documentation(const IpAddress& a) {
    return std::visit([](const auto& v) { return is_documentation(v); }, a);
}
std::string to_string(const IpAddress& a) {
    return std::visit([](const auto& v) { return v.to_string(); }, a);
}

std::optional<Ipv4Address> to_ipv4_mapped(const Ipv6Address& a) {
    // The first ten octets must be zero and the next two 0xFF. For example, ::ffff:c000:0201 gives
    // 192.0.2.1.
    for (std::size_t i = 0; i < 10; ++i) {
        if (a.octets[i] != 0) {
            return std::nullopt;
        }
    }
    if (a.octets[10] != 0xFF || a.octets[11] != 0xFF) {
        return std::nullopt;
    }
    return Ipv4Address{{a.octets[12], a.octets[13], a.octets[14], a.octets[15]}};
}

} // namespace orvane::url
