#pragma once

#include "shell/url_pattern.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// Where a page comes from, as far as the permission table cares.
struct PageOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    // For a remote page: its URL's scheme (without ":"), host, path and port ("" for the scheme's default).
    std::string scheme;
    std::string host;
    std::string path;
    std::string port;

    static PageOrigin local() { return {Kind::Local, {}, {}, {}, {}}; }
    static PageOrigin remote(std::string scheme, std::string host, std::string path, std::string port = {}) {
        return {Kind::Remote, std::move(scheme), std::move(host), std::move(path), std::move(port)};
    }
};

struct Grant {
    // Globs over window labels.
    std::vector<std::string> windows;
    // Empty in every grant of this program; kept so the table reads as resolved.
    std::vector<std::string> webviews;
    // No pattern: the grant is for local pages.
    std::optional<UrlPattern> remote;
};

struct PermissionTable {
    // Keys in ascending order, each with its grants in the order they are tried.
    std::map<std::string, std::vector<Grant>, std::less<>> grants;
    // Service-wide URL scopes; only the link opener has one.
    std::map<std::string, std::vector<UrlPattern>, std::less<>> service_scopes;
};

// Built once, on first use; read-only afterwards.
const PermissionTable& permission_table();

// Whether a page of `origin` in the window `window_label` may call the framework command `key`.
bool permission_allows(std::string_view key, std::string_view window_label, const PageOrigin& origin);

// The window group a label belongs to, as the grants name windows: "local-tools", "console-windows", or "" for a
// label that no grant names.
std::string_view window_group(std::string_view window_label);

// Whether the link opener may open a URL with these components (scheme without ":", port "" for the default).
bool opener_allows(std::string_view scheme, std::string_view host, std::string_view path, std::string_view port = {});

} // namespace orvane::shell
