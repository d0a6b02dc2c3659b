/*
 * Decides whether a job URL may be fetched. target_allowed accepts only http or https URLs that
 * carry no credentials and whose host is not blocked, and then requires a match with some
 * allowlist entry. A host is blocked when it is missing or empty, when it names a listed metadata
 * host, or when it parses as an address in a blocked IPv4 or IPv6 range. IPv4-mapped IPv6
 * addresses are judged by their IPv4 part. Allowlist entries are parsed again on every check, and
 * an entry whose own host is blocked matches nothing.
 */
#include "bridge/target_policy.hpp"

#include "bridge/unicode_text.hpp"

#include <algorithm>

namespace orvane::bridge {
namespace {

bool ipv4_is_blocked(const url::Ipv4Address& address) {
    const auto& o = address.octets;
    return o[0] == 0 || (o[0] == 100 && o[1] >= 64 && o[1] <= 127) || (o[0] == 169 && o[1] == 254);
}

bool ipv6_is_blocked(const url::Ipv6Address& address) {
    if (const auto mapped = url::to_ipv4_mapped(address)) {
        return ipv4_is_blocked(*mapped);
    }
    return url::is_unspecified(address) || url::is_loopback(address) || url::is_link_local(address);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through
    // untouched.
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

std::optional<std::string> host_text(const url::Url& url) {
    if (!url.host()) {
        return std::nullopt;
    }
    return url.host()->serialize();
}

std::uint16_t effective_port(const url::Url& url) {
    if (url.port()) {
        return *url.port();
    }
    // 0 stands for "no port" on schemes without a default; only http and https get this far.
    return url::default_port(url.scheme()).value_or(0);
}

std::string_view without_trailing_slashes(std::string_view path) {
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return path;
}

bool paths_match(std::string_view allowed, std::string_view job) {
    const std::string_view p = without_trailing_slashes(allowed);
    const std::string_view j = without_trailing_slashes(job);
    // Trailing slashes are ignored on both sides, and a prefix must end at a segment boundary.
    // With the allowed path "/api/", the jobs "/api" and "/api/v1" match but "/apix" does not. An
    // allowed path of "/" becomes empty and matches every path.
    return p.empty() || j == p || (j.starts_with(p) && j.size() > p.size() && j[p.size()] == '/');
}

bool entry_matches(std::string_view entry, const url::Url& job) {
    // Surrounding white space in an entry is tolerated. An entry that does not parse simply
    // matches nothing.
    const auto allowed = url::parse(trim_white_space(entry));
    if (!allowed || host_is_blocked(*allowed)) {
        return false;
    }
    // Hosts are compared as serialized text, so a name never matches an address literal, even one
    // it may stand for.
    return allowed->scheme() == job.scheme() && host_text(*allowed) == host_text(job) &&
           effective_port(*allowed) == effective_port(job) && paths_match(allowed->path(), job.path());
}

} // namespace

bool ip_is_blocked(const url::IpAddress& address) {
    return std::visit(
        [](const auto& ip) {
            if constexpr (std::is_same_v<std::decay_t<decltype(ip)>, url::Ipv4Address>) {
                return ipv4_is_blocked(ip);
            } else {
                return ipv6_is_blocked(ip);
            }
        },
        address);
}

bool host_is_blocked(const url::Url& url) {
    const auto host = host_text(url);
    if (!host) {
        return true;
    }
    // Brackets are stripped so that a serialized IPv6 literal such as "[::1]" can parse as an
    // address below.
    std::string_view name = trim_white_space(*host);
    while (name.starts_with('[')) {
        name.remove_prefix(1);
    }
    while (name.ends_with(']')) {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return true;
    }
    const std::string lower = ascii_lower(name);
    // The lower-cased copy makes the comparison with the metadata names case-insensitive.
    if (std::ranges::find(metadata_host_names, lower) != metadata_host_names.end()) {
        return true;
    }
    if (const auto address = url::parse_ip_address(lower)) {
        return ip_is_blocked(*address);
    }
    // Any other name is accepted. Only its text is examined here.
    return false;
}

bool matches_allowlist(const std::vector<std::string>& allowed_targets, const url::Url& job_url) {
    return std::ranges::any_of(allowed_targets,
                               [&](const std::string& entry) { return entry_matches(entry, job_url); });
}

bool target_allowed(std::string_view job_url, const std::vector<std::string>& allowed_targets) {
    const auto url = url::parse(job_url);
    // A URL with a user name or password is refused before the allowlist is consulted.
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->has_credentials() ||
        host_is_blocked(*url)) {
        return false;
    }
    // An empty allowlist allows nothing.
    return matches_allowlist(allowed_targets, *url);
}

bool is_safe_job_path(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    // A path starting with "//" would read as a network-path reference to another host. A lone "/"
    // still passes.
    if (path.size() > 1 && path.starts_with("//")) {
        return false;
    }
    // WHATWG URL parsing treats a backslash like a slash in http(s) URLs, so "/\host" could act
    // like "//host".
    if (path.find('\\') != std::string_view::npos) {
        return false;
    }
    const std::string_view before_query = path.substr(0, path.find_first_of("?#"));
    // An '@' is refused only before any '?' or '#'. So "/a@b" fails while "/a?m=x@y" passes.
    return before_query.find('@') == std::string_view::npos;
}

} // namespace orvane::bridge
