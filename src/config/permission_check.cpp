#include "config/permission_check.hpp"

#include "shell/permissions.hpp"
#include "url/url.hpp"

namespace orvane::config {
namespace {

// The URL parser leaves out a port that names the scheme's default, as URL patterns expect.
std::string port_text(const url::Url& address) {
    return address.port() ? std::to_string(*address.port()) : std::string();
}

} // namespace

framework::PermissionCheck permission_check() {
    // Resolve the table now, on the context thread, so a broken pattern stops start-up.
    (void)shell::permission_table();
    return [](std::string_view key, std::string_view window_label, const framework::PageOrigin& origin) {
        if (origin.kind == framework::PageOrigin::Kind::Local) {
            return shell::permission_allows(key, window_label, shell::PageOrigin::local());
        }
        const auto page = url::parse(origin.url);
        if (!page) {
            return false;
        }
        return shell::permission_allows(key, window_label,
                                        shell::PageOrigin::remote(std::string(page->scheme()), page->host_string(),
                                                                  page->path(), port_text(*page)));
    };
}

framework::UrlScope opener_scope() {
    return [](std::string_view address) {
        const auto target = url::parse(address);
        return target.has_value() &&
               shell::opener_allows(target->scheme(), target->host_string(), target->path(), port_text(*target));
    };
}

framework::WindowGroup window_group() {
    return [](std::string_view label) { return std::string(shell::window_group(label)); };
}

} // namespace orvane::config
