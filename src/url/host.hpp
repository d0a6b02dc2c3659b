#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::url {

struct Host {
    struct Domain {
        std::string name;
        bool operator==(const Domain&) const = default;
    };
    struct Ipv4 {
        std::uint32_t address = 0;
        bool operator==(const Ipv4&) const = default;
    };
    struct Ipv6 {
        std::array<std::uint16_t, 8> pieces{};
        bool operator==(const Ipv6&) const = default;
    };
    struct Opaque {
        std::string text;
        bool operator==(const Opaque&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };

    std::variant<Domain, Ipv4, Ipv6, Opaque, Empty> value;

    // IPv4 as dotted decimal, IPv6 compressed inside brackets, the rest as stored.
    std::string serialize() const;

    bool is_domain() const { return std::holds_alternative<Domain>(value); }
    bool is_ipv4() const { return std::holds_alternative<Ipv4>(value); }
    bool is_ipv6() const { return std::holds_alternative<Ipv6>(value); }
    bool is_opaque() const { return std::holds_alternative<Opaque>(value); }
    bool is_empty() const { return std::holds_alternative<Empty>(value); }

    bool operator==(const Host&) const = default;
};

// The host parser: `input` is UTF-8; `is_opaque` is true for hosts of non-special schemes.
std::expected<Host, std::string> parse_host(std::string_view input, bool is_opaque);

// Serializes an IPv6 address with the longest run of zero pieces (two or more) compressed.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces);
std::string serialize_ipv4(std::uint32_t address);

} // namespace orvane::url
