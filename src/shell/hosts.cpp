/*
 * Exposes the console and service hosts set by build-time macros and derives their https origins
 * and the start URL from them; the build stops if either macro is missing.
 */
#include "shell/hosts.hpp"

#ifndef ORVANE_CONSOLE_HOST
#error "ORVANE_CONSOLE_HOST must be defined by the build"
#endif
#ifndef ORVANE_SERVICE_HOST
#error "ORVANE_SERVICE_HOST must be defined by the build"
#endif

namespace orvane::shell {

std::string_view console_host() {
    return ORVANE_CONSOLE_HOST;
}

std::string_view service_host() {
    return ORVANE_SERVICE_HOST;
}

std::string console_origin() {
    return "https://" + std::string(console_host());
}

std::string service_origin() {
    return "https://" + std::string(service_host());
}

std::string console_start_url() {
    return console_origin() + "/orvane/workspace?app=desktop";
}

} // namespace orvane::shell
