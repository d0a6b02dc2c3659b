#pragma once

#include "url/url.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::shell {

// A console page: the URL resolve_console_url gave, or its refusal.
struct ConsoleDetachedRoute {
    std::expected<url::Url, std::string> url;
};

// An embedded page: "/spotlight" or "/bridge", or "Disallowed local detached route". The caller runs the
// local-window guard before it looks at the route.
struct LocalDetachedRoute {
    std::expected<std::string, std::string> route;
};

// Which kind of page `hashRoute` asks for (after trimming: "https://", "http://" or "/" make it a console page).
std::variant<ConsoleDetachedRoute, LocalDetachedRoute> classify_detached_route(std::string_view hash_route);

} // namespace orvane::shell
