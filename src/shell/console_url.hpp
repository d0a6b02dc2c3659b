#pragma once

#include "url/url.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace orvane::shell {

// Turns an absolute URL or a route into a URL on the console host over https without a port,
// or the text of why it is refused.
std::expected<url::Url, std::string> resolve_console_url(std::string_view text);

// Where a console window's page is loaded again after its renderer ended: the console URL it showed, or
// `fallback` (the window's own first address) when what it showed is no console URL.
std::string console_reload_url(std::string_view shown, std::string_view fallback);

// "window.location.assign(<url as a JSON string>);" — adds a history entry.
std::string navigation_script_assign(std::string_view href);
// "window.location.replace(<url as a JSON string>);" — replaces the current history entry.
std::string navigation_script_replace(std::string_view href);

// Percent-encodes UTF-8 bytes, keeping only ASCII letters, digits and "-._~"; a space becomes "%20".
std::string encode_goal(std::string_view goal);
// The new-chat route that carries a typed goal.
std::string spotlight_goal_route(std::string_view goal);

} // namespace orvane::shell
