/*
 * Implements the numeric parts of host parsing. ends_in_a_number decides whether a domain must be
 * read as IPv4. parse_ipv4_number_forms accepts one to four dot-separated numbers in decimal,
 * octal or hex, with the last number filling the remaining bytes. parse_ipv6_pieces reads the text
 * between brackets into eight 16-bit pieces, allowing one "::" and an IPv4 tail. parse_host calls
 * ends_in_a_number first and only then parse_ipv4_number_forms, so a failure there rejects the
 * host.
 */
#include "url/ipv4_parser.hpp"

#include "base/ascii.hpp"

#include <optional>
#include <vector>

namespace orvane::url::detail {

namespace {

// The result always has at least one part: "" gives [""], and "a." gives ["a", ""].
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

// Values saturate just above 2^32 so that any overlong number still fails the range checks.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is not a number. However, "0x" alone is empty after its prefix is removed, so
    // the loop does not run and the result is 0.
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        radix = 16;
        input.remove_prefix(2);
    } else if (input.size() >= 2 && input[0] == '0') {
        radix = 8;
        input.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : input) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Clamping to 2^32+1 keeps value * 16 + 15 far below 2^64. An overlong number such as
        // "99999999999" therefore still exceeds every limit later on.
        if (value > 0x1'0000'0000ull) {
            value = 0x1'0000'0000ull + 1;
        }
    }
    return value;
}

} // namespace

bool ends_in_a_number(std::string_view domain) {
    // One trailing dot is ignored, so "1.2.3.4." checks "4". A lone "." is not a number.
    if (domain.ends_with('.')) {
        if (domain.size() == 1) {
            return false;
        }
        domain.remove_suffix(1);
    }
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    // All decimal digits count directly. Otherwise the label counts only if it parses as hex or
    // octal: "0x1f" counts, while "0xg" and "foo" do not.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, std::string> parse_ipv4_number_forms(std::string_view input) {
    auto parts = split_dots(input);
    // Dropping one trailing empty part accepts "1.2.3.4.". An empty part anywhere else fails in
    // parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::unexpected("invalid IPv4 address");
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) {
            return std::unexpected("invalid IPv4 address");
        }
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::unexpected("invalid IPv4 address");
        }
    }
    // The last number covers 5 - n bytes. It may reach 2^32-1 alone, must stay below 2^24 after
    // two numbers, and below 256 after four. For example, "192.168.1" gives (192 << 24) + (168 <<
    // 16) + 1 = 0xC0A80001.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        return std::unexpected("invalid IPv4 address");
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6_pieces(std::string_view input) {
    const auto fail = [] { return std::unexpected(std::string("invalid IPv6 address")); };
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto eof = [&](std::size_t i) { return i >= input.size(); };

    // The increment reserves a slot for the first zero of the compressed run, so "::" always
    // stands for at least one zero piece. A ninth piece then hits the piece_index == 8 check.
    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return fail();
        }
        p += 2;
        compress = ++piece_index;
    }
    while (!eof(p)) {
        if (piece_index == 8) {
            return fail();
        }
        // A ":" at the top of the loop follows a piece that already consumed its own ":", so it is
        // the second colon of "::". A second "::" fails.
        if (at(p) == ':') {
            if (compress) {
                return fail();
            }
            ++p;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !eof(p) && base::hex_value(at(p)) >= 0) {
            value = value * 16 + static_cast<unsigned>(base::hex_value(at(p)));
            ++p;
            ++length;
        }
        // A "." after the hex digits starts an IPv4 tail. p rewinds over those digits so they are
        // reread as decimal, and at most six pieces may precede the tail's two.
        if (at(p) == '.' && !eof(p)) {
            if (length == 0) {
                return fail();
            }
            p -= length;
            if (piece_index > 6) {
                return fail();
            }
            std::size_t numbers_seen = 0;
            while (!eof(p)) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (eof(p) || at(p) < '0' || at(p) > '9') {
                    return fail();
                }
                while (!eof(p) && at(p) >= '0' && at(p) <= '9') {
                    const unsigned number = static_cast<unsigned>(at(p) - '0');
                    // A number that starts with 0 may not have more digits, so "01" fails. Each
                    // number must stay at or below 255.
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return fail();
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) {
                        return fail();
                    }
                    ++p;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece_index;
                }
            }
            if (numbers_seen != 4) {
                return fail();
            }
            break;
        }
        // A ":" after a piece must be followed by more text, so "1:" fails. Any other character
        // after a piece also fails.
        if (at(p) == ':' && !eof(p)) {
            ++p;
            if (eof(p)) {
                return fail();
            }
        } else if (!eof(p)) {
            return fail();
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Moves the pieces after the compression point to the end, swapping from the back. For
        // "1::2", the pieces are [1, 0, 2] with compress 2 and piece_index 3, so one swap puts 2
        // into address[7].
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return fail();
    }
    return address;
}

} // namespace orvane::url::detail
