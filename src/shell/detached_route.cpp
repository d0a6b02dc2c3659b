/*
 * Sorts a detached window's hashRoute into a console page, resolved through resolve_console_url,
 * or one of two embedded pages; leading "#" marks are stripped only on the embedded path, so
 * "##/bridge" gives "/bridge".
 */
#include "shell/detached_route.hpp"

#include "shell/console_url.hpp"
#include "shell/text.hpp"

namespace orvane::shell {

std::variant<ConsoleDetachedRoute, LocalDetachedRoute> classify_detached_route(std::string_view hash_route) {
    auto route = trim_white_space(hash_route);
    if (route.starts_with("https://") || route.starts_with("http://") || route.starts_with("/")) {
        return ConsoleDetachedRoute{resolve_console_url(route)};
    }
    while (route.starts_with('#')) {
        route.remove_prefix(1);
    }
    if (route == "/spotlight" || route == "/bridge") {
        return LocalDetachedRoute{std::string(route)};
    }
    return LocalDetachedRoute{std::unexpected(std::string("Disallowed local detached route"))};
}

} // namespace orvane::shell
