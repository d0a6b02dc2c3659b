#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::shell {

// The part of URL patterns that the permission table and the opener scope are written in:
// "<scheme>://<host>[:<port>][/<path>]" or "<scheme>:<path>", where "*" is a wildcard. A path the pattern leaves
// out matches anything. As in a URL pattern built from a constructor string, a host without a port matches only
// the scheme's default port; a host that is nothing but "*" leaves the port open as well.
class UrlPattern {
public:
    static std::expected<UrlPattern, std::string> compile(std::string_view text);

    // Components as the URL parser serializes them: scheme without ":", host, path, and the port in decimal
    // ("" when the URL has none or names its scheme's default).
    bool matches(std::string_view scheme, std::string_view host, std::string_view path,
                 std::string_view port = {}) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    // nullopt: any port.
    std::optional<std::string> port_;
    std::optional<std::string> path_;
};

} // namespace orvane::shell
