#include "url/idna.hpp"

#include "base/utf8_text.hpp"
#include "url/host_code_points.hpp"
#include "url/punycode.hpp"

#include <cstdlib>
#include <idn2.h>
#include <memory>

namespace orvane::url {

namespace {

// libidn2 refuses longer labels anyway; the bounds keep the quadratic Punycode steps small.
constexpr std::size_t max_label_code_points = 256;
constexpr std::size_t max_ace_length = 1024;

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

// The label separators of UTS #46: "." and the ideographic and full-width full stops, which it maps to ".".
std::size_t separator_length(std::string_view s, std::size_t i) {
    if (s[i] == '.') {
        return 1;
    }
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") || rest.starts_with("\xEF\xBD\xA1")) {
        return 3;
    }
    return 0;
}

struct LookupResult {
    int error_code = IDN2_OK;
    std::string ascii;
};

LookupResult lookup(const std::string& label, int flags) {
    char* out = nullptr;
    const int rc =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()), reinterpret_cast<uint8_t**>(&out), flags);
    std::unique_ptr<char, decltype(&idn2_free)> holder(out, &idn2_free);
    return {rc, rc == IDN2_OK && out ? std::string(out) : std::string{}};
}

bool has_deviation_or_rtl(std::string_view label) {
    for (char32_t cp : base::utf8_to_code_points(label)) {
        const bool deviation = cp == 0x00DF || cp == 0x03C2 || cp == 0x200C || cp == 0x200D;
        const bool rtl = (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
                         (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
                         (cp >= 0x1E800 && cp <= 0x1EFFF);
        if (deviation || rtl) {
            return true;
        }
    }
    return false;
}

// The text an ACE label stands for; a label that does not decode stays as it is and fails in libidn2 anyway.
std::string unicode_form(const std::string& label) {
    if (!starts_with_ace_prefix(label) || label.size() > max_ace_length) {
        return label;
    }
    const auto decoded = detail::punycode_decode(lower(label).substr(4));
    return decoded ? base::code_points_to_utf8(*decoded) : label;
}

LookupResult lookup_uts46(const std::string& label) {
    auto result = lookup(label, IDN2_NONTRANSITIONAL);
    // Non-transitional lookup adds the IDNA2008 code point table, which refuses symbols that UTS #46 keeps (e.g.
    // U+2603). Without deviation characters both processings map alike, and transitional lookup skips that table;
    // it also skips the bidi rule, so right-to-left labels keep the strict answer.
    if (result.error_code == IDN2_DISALLOWED && !has_deviation_or_rtl(unicode_form(label))) {
        result = lookup(label, IDN2_TRANSITIONAL);
    }
    return result;
}

bool is_hyphen_error(int code) {
    return code == IDN2_2HYPHEN || code == IDN2_HYPHEN_STARTEND;
}

// libidn2 always applies CheckHyphens, which the URL settings turn off. A label refused for its hyphens alone is looked
// up again with letters around it: "aaa" in front (only before an ASCII first character, which nothing can combine
// with) and "a" behind, so that no hyphen sits at either end or in the third and fourth places. Mapping is per code
// point, so taking the letters off the mapped result gives the label's own mapping.
std::expected<std::string, std::string> lookup_ignoring_hyphens(std::string_view label) {
    const std::u32string code_points = base::utf8_to_code_points(label);
    if (code_points.empty() || code_points.size() > max_label_code_points) {
        return std::unexpected("invalid domain");
    }
    const std::size_t prefix = code_points.front() < 0x80 ? 3 : 0;
    const auto result = lookup_uts46(std::string(prefix, 'a') + std::string(label) + "a");
    if (result.error_code != IDN2_OK || result.ascii.size() < prefix + 1) {
        return std::unexpected("invalid domain");
    }
    if (!starts_with_ace_prefix(result.ascii)) {
        return result.ascii.substr(prefix, result.ascii.size() - prefix - 1);
    }
    auto mapped = detail::punycode_decode(std::string_view(result.ascii).substr(4));
    if (!mapped || mapped->size() < prefix + 1) {
        return std::unexpected("invalid domain");
    }
    const std::u32string core = mapped->substr(prefix, mapped->size() - prefix - 1);
    auto encoded = detail::punycode_encode(core);
    if (!encoded) {
        return std::unexpected("invalid domain");
    }
    return "xn--" + *encoded;
}

// Labels that need no mapping stay out of libidn2, which would apply the hyphen and DNS length checks that the URL
// settings leave out; only labels with non-ASCII or ACE text go through idn2_lookup_u8.
std::expected<std::string, std::string> label_to_ascii(std::string_view label) {
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
        return lower(label);
    }
    const std::string owned(label);
    if (owned.find('\0') != std::string::npos) {
        return std::unexpected("invalid domain");
    }
    auto result = lookup_uts46(owned);
    if (result.error_code == IDN2_OK) {
        return std::move(result.ascii);
    }
    if (!is_hyphen_error(result.error_code)) {
        return std::unexpected("invalid domain");
    }
    if (!starts_with_ace_prefix(owned)) {
        return lookup_ignoring_hyphens(owned);
    }
    // An ACE label must decode to a label that maps to itself: encode the decoded text again and compare.
    const std::string ace = lower(owned);
    const auto decoded =
        ace.size() <= max_ace_length ? detail::punycode_decode(std::string_view(ace).substr(4)) : std::nullopt;
    if (!decoded) {
        return std::unexpected("invalid domain");
    }
    auto again = lookup_ignoring_hyphens(base::code_points_to_utf8(*decoded));
    if (!again || *again != ace) {
        return std::unexpected("invalid domain");
    }
    return ace;
}

} // namespace

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    std::string result;
    if (!be_strict && is_ascii(domain)) {
        bool needs_idna = false;
        for (std::size_t start = 0; start <= domain.size();) {
            std::size_t end = domain.find('.', start);
            if (end == std::string_view::npos) {
                end = domain.size();
            }
            needs_idna = needs_idna || starts_with_ace_prefix(domain.substr(start, end - start));
            start = end + 1;
        }
        if (!needs_idna) {
            result = lower(domain);
        }
    }
    if (result.empty()) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= domain.size();) {
            const std::size_t sep = i < domain.size() ? separator_length(domain, i) : 1;
            if (sep == 0) {
                ++i;
                continue;
            }
            auto label = label_to_ascii(domain.substr(start, i - start));
            if (!label) {
                return label;
            }
            result += *label;
            if (i < domain.size()) {
                result.push_back('.');
            }
            i += sep;
            start = i;
        }
    }
    if (result.empty()) {
        return std::unexpected("empty host");
    }
    for (char c : result) {
        if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected("forbidden domain code point");
        }
    }
    return result;
}

} // namespace orvane::url
