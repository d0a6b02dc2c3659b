#pragma once

#include "framework/app_handle.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Resolves the route on the console host, brings "main" forward and navigates it there (a new history entry).
std::expected<void, std::string> open_console_route(framework::AppHandle& app, const std::string& route);
// Opens a new chat in "main" carrying the typed goal.
std::expected<void, std::string> dispatch_spotlight_goal(framework::AppHandle& app, const std::string& goal);

} // namespace orvane::desktop
