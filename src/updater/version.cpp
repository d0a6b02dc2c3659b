/*
 * Parses and orders semantic version strings. parse_version cuts off build metadata after the
 * first plus sign, then pre-release identifiers after the first hyphen, and requires exactly three
 * numeric core parts. Version's comparison then orders by the core numbers and then by the
 * pre-release identifiers.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace orvane::updater {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_ok(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::expected<std::uint64_t, std::string> numeric(std::string_view s) {
    // Leading zeros such as 01 are refused, and from_chars fails on values beyond 64 bits, so
    // overflow is an error too.
    if (!all_digits(s) || (s.size() > 1 && s.front() == '0'))
        return std::unexpected("bad number");
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::unexpected("bad number");
    return value;
}

// Keeps empty parts, e.g. 1..2 gives 1, an empty part and 2, so an empty identifier or core part
// fails the later checks.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool an = all_digits(a), bn = all_digits(b);
    // Numeric identifiers compare by length, then by text, which gives numeric order when there
    // are no leading zeros: 9 ranks below 10. A numeric identifier ranks below any alphanumeric
    // one.
    if (an && bn)
        return a.size() != b.size() ? a.size() <=> b.size() : a <=> b;
    if (an != bn)
        return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

} // namespace

std::strong_ordering Version::operator<=>(const Version& o) const {
    if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0)
        return c;
    // A pre-release ranks below the release itself.
    if (pre_release.empty() || o.pre_release.empty())
        return o.pre_release.size() == pre_release.size() ? std::strong_ordering::equal
               : pre_release.empty()                      ? std::strong_ordering::greater
                                                          : std::strong_ordering::less;
    // Shared identifiers decide first. If all of them match, the longer list ranks higher, e.g.
    // 1.0.0-alpha ranks below 1.0.0-alpha.1.
    for (std::size_t i = 0; i < std::min(pre_release.size(), o.pre_release.size()); ++i)
        if (auto c = compare_identifier(pre_release[i], o.pre_release[i]); c != 0)
            return c;
    return pre_release.size() <=> o.pre_release.size();
}

std::expected<Version, std::string> parse_version(std::string_view text) {
    const auto bad = std::unexpected("\"" + std::string(text) + "\" is not a valid version number");
    Version v;
    // The plus sign is cut first so a hyphen inside build metadata is not read as a pre-release;
    // e.g. 1.2.3-rc.1+b-5 gives build b-5 and pre-release rc, 1.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = text.substr(plus + 1);
        for (auto id : split(v.build, '.'))
            if (!identifier_ok(id))
                return bad;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            if (!identifier_ok(id) || (all_digits(id) && id.size() > 1 && id.front() == '0'))
                return bad;
            v.pre_release.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    auto core = split(text, '.');
    if (core.size() != 3)
        return bad;
    auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
    if (!major || !minor || !patch)
        return bad;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

} // namespace orvane::updater
