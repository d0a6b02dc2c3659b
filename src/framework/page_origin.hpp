#pragma once

#include "framework/app_context.hpp"

#include <QUrl>
#include <string_view>

namespace orvane::framework {

inline constexpr std::string_view kAppScheme = "orvane-app";
inline constexpr std::string_view kAppHost = "orvane.localhost";

// Whether this build counts the front end's development server among the program's own pages.
bool counts_dev_server_pages();

// Local: the app scheme on the app host, the pages the program serves itself. With `with_dev_server`, also http on
// "localhost" (any port) or on the app host, where the development server answers. Everything else, unparsable
// text included, is remote. The first form asks this build.
bool is_local_page_url(std::string_view url);
bool is_local_page_url(std::string_view url, bool with_dev_server);
PageOrigin classify_page_origin(std::string_view url);

// Whether a window that only the program itself fills with its own pages may show `url` at its top level: web pages
// (http and https) only, never the app scheme, the engine's internal schemes or any other.
bool is_web_page_url(const QUrl& url);

} // namespace orvane::framework
