/*
 * Turns text from pages into URLs confined to the console host, and builds the routes and scripts
 * that navigate console windows. resolve_console_url takes one of three paths: empty text gives
 * the start URL, a leading "/" goes through resolve_route, and anything else must parse as an
 * absolute URL that passes on_console_host and carries no user or password. Each path checks the
 * parsed URL, not the text, so the parser's view of the host decides. Goals are percent-encoded
 * before they join a route, and hrefs become JSON string literals before they join a script.
 */
#include "shell/console_url.hpp"

#include "shell/hosts.hpp"
#include "shell/text.hpp"

#include <nlohmann/json.hpp>

namespace orvane::shell {
namespace {

// Compares the host as the parser wrote it; an IP address host, any explicit port or any scheme
// but https is refused.
bool on_console_host(const url::Url& parsed) {
    return parsed.scheme() == "https" && parsed.host().has_value() && parsed.host()->is_domain() &&
           parsed.host_string() == console_host() && !parsed.port().has_value();
}

std::expected<url::Url, std::string> resolve_absolute(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) {
        return std::unexpected("Invalid console URL");
    }
    if (!on_console_host(*parsed) || !parsed->username().empty() || !parsed->password().empty()) {
        return std::unexpected("Only https://" + std::string(console_host()) + " URLs are permitted");
    }
    return parsed;
}

std::expected<url::Url, std::string> resolve_route(std::string_view route) {
    if (route.starts_with("//") || route.find('\\') != std::string_view::npos) {
        return std::unexpected("Invalid console route path");
    }
    auto text = console_origin() + std::string(route);
    // Adds app=desktop unless "app=" appears anywhere in the route; e.g. "/orvane/files" becomes
    // "/orvane/files?app=desktop" and "/x?a=1" becomes "/x?a=1&app=desktop".
    if (route.find("app=") == std::string_view::npos) {
        text += route.find('?') == std::string_view::npos ? "?app=desktop" : "&app=desktop";
    }
    auto parsed = url::parse(text);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    // Checked again after parsing, since the parsed URL, not the joined text, decides the host.
    if (!on_console_host(*parsed)) {
        return std::unexpected("Disallowed console route");
    }
    return parsed;
}

// The replace handler turns invalid UTF-8 in href into U+FFFD instead of throwing, so a script is
// always built.
std::string navigation_script(std::string_view method, std::string_view href) {
    // A JSON string literal is a valid script string literal; ensure_ascii keeps U+2028/U+2029 escaped too.
    const auto literal =
        nlohmann::json(std::string(href)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "window.location." + std::string(method) + "(" + literal + ");";
}

} // namespace

std::expected<url::Url, std::string> resolve_console_url(std::string_view text) {
    const auto trimmed = trim_white_space(text);
    if (trimmed.empty()) {
        return url::parse(console_start_url());
    }
    if (!trimmed.starts_with('/')) {
        return resolve_absolute(trimmed);
    }
    return resolve_route(trimmed);
}

std::string navigation_script_assign(std::string_view href) {
    return navigation_script("assign", href);
}

std::string navigation_script_replace(std::string_view href) {
    return navigation_script("replace", href);
}

// Each UTF-8 byte is encoded on its own; e.g. "a b/ü" becomes "a%20b%2F%C3%BC".
std::string encode_goal(std::string_view goal) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(goal.size());
    for (const char c : goal) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (keep) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::string spotlight_goal_route(std::string_view goal) {
    // The goal is trimmed first; " hi " gives "...&goal=hi", and a blank goal leaves "goal=" with
    // nothing after it.
    return "/orvane/workspace?app=desktop&new=1&goal=" + encode_goal(trim_white_space(goal));
}

std::string console_reload_url(std::string_view shown, std::string_view fallback) {
    // Only an absolute address counts: an empty text or a route would resolve to a page it never showed.
    if (shown.empty() || shown.starts_with('/')) {
        return std::string(fallback);
    }
    // A shown URL off the console host, or one that does not parse, also falls back.
    const auto resolved = resolve_console_url(shown);
    return resolved ? resolved->href() : std::string(fallback);
}

} // namespace orvane::shell
