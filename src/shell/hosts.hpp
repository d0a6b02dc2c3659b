#pragma once

#include <string>
#include <string_view>

namespace orvane::shell {

// Both hosts are fixed when the program is built (lower case, as the URL parser writes domain names).
std::string_view console_host();
std::string_view service_host();

// "https://" + console host, no port, no trailing slash.
std::string console_origin();
// "https://" + service host.
std::string service_origin();
// The page "main" loads at start-up.
std::string console_start_url();

} // namespace orvane::shell
