#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::shell {

// The part of URL patterns that the permission table and the opener scope are written in:
// "<scheme>://<host>[/<path>]" or "<scheme>:<path>", where "*" is a wildcard. A component the
// pattern leaves out matches anything, as in a URL pattern built from a constructor string.
class UrlPattern {
public:
    static std::expected<UrlPattern, std::string> compile(std::string_view text);

    // Components as the URL parser serializes them: scheme without ":", host, path.
    bool matches(std::string_view scheme, std::string_view host, std::string_view path) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<std::string> path_;
};

} // namespace orvane::shell
