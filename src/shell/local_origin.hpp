#pragma once

#include "url/url.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace orvane::shell {

// The framework serves the embedded pages under this scheme and host name.
inline constexpr std::string_view app_scheme = "orvane-app";
inline constexpr std::string_view app_host = "orvane.localhost";

// Whether this build counts the front end's development server among the program's own pages.
bool counts_dev_server_pages();

// The program's own pages: the app scheme on the app host. With `with_dev_server`, also http on "localhost" (any
// port) or on the app host, where the development server answers. The first form asks this build.
bool is_local_page_origin(const url::Url& page);
bool is_local_page_origin(const url::Url& page, bool with_dev_server);

// The windows that may use the guarded commands, while they show a local page.
bool is_admitted_window_label(std::string_view label);

// The guard's decision for a window label and that window's current URL (or why it could not be read).
// A URL that cannot be read or parsed is refused: the page's origin is then unknown.
std::expected<void, std::string> check_local_window(std::string_view label,
                                                    const std::expected<std::string, std::string>& current_url);

} // namespace orvane::shell
