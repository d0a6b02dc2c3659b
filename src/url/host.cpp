/*
 * Turns host text into a Host variant and serializes it back. parse_host picks one branch.
 * Bracketed text goes to the IPv6 piece parser. Opaque hosts are checked for forbidden code points
 * and percent-encoded. Any other host is percent-decoded if needed, converted by domain_to_ascii,
 * and then read as IPv4 when its last label looks numeric; otherwise it stays a Domain.
 * serialize_ipv4 and serialize_ipv6 produce the text that Host::serialize returns for the address
 * alternatives.
 */
#include "url/host.hpp"

#include "base/utf8_text.hpp"
#include "url/host_code_points.hpp"
#include "url/idna.hpp"
#include "url/ipv4_parser.hpp"
#include "url/percent_encoding.hpp"

namespace orvane::url {

namespace {

// Empty input passes the check and becomes Empty, while the special-scheme path in parse_host
// rejects an empty host. "%" is not forbidden here, so existing escapes are kept as they are.
std::expected<Host, std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (detail::is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected("forbidden host code point");
        }
    }
    if (input.empty()) {
        return Host{Host::Empty{}};
    }
    return Host{Host::Opaque{percent_encode(input, EncodeSet::C0Control)}};
}

} // namespace

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out.push_back('.');
        }
    }
    return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces) {
    // best_start 8 means no run is compressed. best_length starts at 1, so only a zero run of two
    // or more can win, and the strict ">" keeps the earliest of equal runs. For example,
    // 1:0:0:2:0:0:0:3 picks start 4 with length 3.
    std::size_t best_start = 8;
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0) {
            ++j;
        }
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // At index 0 no earlier piece wrote a ":", so "::" is needed; elsewhere the previous
            // piece already ended with ":". Trace: all zeros gives "::", and 1 followed by seven
            // zeros gives "1::".
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        constexpr char hex[] = "0123456789abcdef";
        bool started = false;
        // Leading zero nibbles are dropped, but the last nibble always prints: 0 gives "0" and
        // 0x0a00 gives "a00".
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (pieces[i] >> shift) & 0xF;
            if (started || nibble != 0 || shift == 0) {
                out.push_back(hex[nibble]);
                started = true;
            }
        }
        if (i != 7) {
            out.push_back(':');
        }
    }
    return out;
}

std::string Host::serialize() const {
    if (const auto* d = std::get_if<Domain>(&value)) {
        return d->name;
    }
    if (const auto* v4 = std::get_if<Ipv4>(&value)) {
        return serialize_ipv4(v4->address);
    }
    if (const auto* v6 = std::get_if<Ipv6>(&value)) {
        return "[" + serialize_ipv6(v6->pieces) + "]";
    }
    if (const auto* o = std::get_if<Opaque>(&value)) {
        return o->text;
    }
    // Only the Empty alternative reaches this line, and it serializes to an empty string.
    return {};
}

std::expected<Host, std::string> parse_host(std::string_view input, bool is_opaque) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']') || input.size() < 2) {
            return std::unexpected("unclosed IPv6 address");
        }
        auto pieces = detail::parse_ipv6_pieces(input.substr(1, input.size() - 2));
        if (!pieces) {
            return std::unexpected(pieces.error());
        }
        return Host{Host::Ipv6{*pieces}};
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    if (input.empty()) {
        return std::unexpected("empty host");
    }
    // Input without "%" is copied unchanged. Otherwise the decoded bytes are sanitized as UTF-8
    // before IDNA conversion.
    const bool plain = input.find('%') == std::string_view::npos;
    const std::string domain = plain ? std::string(input) : base::utf8_sanitize(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return std::unexpected(ascii.error());
    }
    if (detail::ends_in_a_number(*ascii)) {
        auto v4 = detail::parse_ipv4_number_forms(*ascii);
        if (!v4) {
            return std::unexpected(v4.error());
        }
        return Host{Host::Ipv4{*v4}};
    }
    return Host{Host::Domain{std::move(*ascii)}};
}

} // namespace orvane::url
