/*
 * Parses a URL-pattern string into a scheme, an optional host, port and path, and rejects syntax
 * outside the supported subset. It then matches URL components against the result: the scheme and
 * port exactly, the host and path by glob.
 */
#include "shell/url_pattern.hpp"

#include "shell/glob.hpp"

namespace orvane::shell {
namespace {

// Characters with a meaning in URL patterns that this subset does not implement.
constexpr std::string_view unsupported = "(){}?+:\\#@";

bool usable(std::string_view part) {
    return part.find_first_of(unsupported) == std::string_view::npos;
}

} // namespace

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view text) {
    UrlPattern pattern;
    pattern.text_ = std::string(text);
    const auto colon = text.find(':');
    // A colon at index 0, as in ":x", would leave an empty scheme and is refused.
    if (colon == std::string_view::npos || colon == 0) {
        return std::unexpected("URL pattern without a scheme: " + std::string(text));
    }
    pattern.scheme_ = std::string(text.substr(0, colon));
    auto rest = text.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        auto authority = rest.substr(0, slash);
        if (const auto port = authority.rfind(':'); port != std::string_view::npos) {
            pattern.port_ = std::string(authority.substr(port + 1));
            authority = authority.substr(0, port);
            if (pattern.port_->empty() || pattern.port_->find_first_not_of("0123456789") != std::string::npos) {
                return std::unexpected("unsupported URL pattern: " + std::string(text));
            }
        } else if (authority != "*") {
            // A named host without a port matches only URLs that report port "", the scheme's
            // default.
            pattern.port_ = std::string();
        }
        pattern.host_ = std::string(authority);
        if (slash != std::string_view::npos) {
            pattern.path_ = std::string(rest.substr(slash));
        }
    } else if (!rest.empty()) {
        pattern.path_ = std::string(rest);
    }
    // Because ':' is unsupported, a second colon left in the host or path fails here, as does a
    // '*' in the scheme.
    const bool ok = usable(pattern.scheme_) && pattern.scheme_.find('*') == std::string::npos &&
                    usable(pattern.host_.value_or("")) && usable(pattern.path_.value_or(""));
    if (!ok || (pattern.host_ && pattern.host_->empty())) {
        return std::unexpected("unsupported URL pattern: " + std::string(text));
    }
    return pattern;
}

bool UrlPattern::matches(std::string_view scheme, std::string_view host, std::string_view path,
                         std::string_view port) const {
    if (scheme != scheme_) {
        return false;
    }
    // Patterns of the "<scheme>:<path>" form have no host and skip this check.
    if (host_ && !glob_match(*host_, host)) {
        return false;
    }
    if (port_ && *port_ != port) {
        return false;
    }
    return !path_ || glob_match(*path_, path);
}

} // namespace orvane::shell
