#pragma once

#include "framework/app_context.hpp"

#include <string_view>

namespace orvane::framework {

inline constexpr std::string_view kAppScheme = "orvane-app";
inline constexpr std::string_view kAppHost = "orvane.localhost";

// Local: http on "localhost" or the local host name, https on the local host name, or the app scheme
// with any host. Everything else, unparsable text included, is remote.
bool is_local_page_url(std::string_view url);
PageOrigin classify_page_origin(std::string_view url);

} // namespace orvane::framework
