/*
 * Decides whether a window may use the guarded commands. check_local_window checks in order an
 * admitted label, a readable current URL, and a URL that parses to a local page origin, and
 * returns the first refusal it meets. Whether http development-server pages count comes from
 * ORVANE_DEV_SERVER_ORIGINS at build time.
 */
#include "shell/local_origin.hpp"

#include "base/ascii.hpp"

namespace orvane::shell {
namespace {

constexpr std::string_view windows_refusal = "Command is restricted to local desktop windows";
constexpr std::string_view origin_refusal = "Command is restricted to local desktop origin";

bool host_is(const url::Url& page, std::string_view name) {
    return page.host().has_value() && page.host()->is_domain() && page.host_string() == name;
}

} // namespace

bool counts_dev_server_pages() {
    return ORVANE_DEV_SERVER_ORIGINS != 0;
}

bool is_local_page_origin(const url::Url& page) {
    return is_local_page_origin(page, counts_dev_server_pages());
}

bool is_local_page_origin(const url::Url& page, bool with_dev_server) {
    // Without the dev-server flag every http page is refused; https never passes, since only http
    // or the app scheme reach a true result.
    if (page.scheme() == "http") {
        return with_dev_server && (host_is(page, "localhost") || host_is(page, app_host));
    }
    // The app scheme is not special to the URL parser: its host stays opaque, in the letter case given.
    return page.scheme() == app_scheme && page.host().has_value() && base::ascii_iequals(page.host_string(), app_host);
}

bool is_admitted_window_label(std::string_view label) {
    // Exact, case-sensitive match; "main" and detached windows are not admitted.
    return label == "spotlight" || label == "splash" || label == "bridge";
}

std::expected<void, std::string> check_local_window(std::string_view label,
                                                    const std::expected<std::string, std::string>& current_url) {
    if (!is_admitted_window_label(label)) {
        return std::unexpected(std::string(windows_refusal));
    }
    // An unreadable URL gets the origin refusal, not the window refusal, because the label has
    // already passed.
    if (!current_url) {
        return std::unexpected(std::string(origin_refusal));
    }
    const auto parsed = url::parse(*current_url);
    if (!parsed || !is_local_page_origin(*parsed)) {
        return std::unexpected(std::string(origin_refusal));
    }
    return {};
}

} // namespace orvane::shell
