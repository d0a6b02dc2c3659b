#pragma once

#include "framework/app_handle.hpp"
#include "framework/json.hpp"

#include <string>
#include <vector>

namespace orvane::desktop {

// The single-instance callback: routes the "orvane://" arguments of a second start, or shows "main".
void handle_second_instance(framework::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);
// The listener of "deep-link://new-url"; a payload that is not a list of absolute URLs is ignored.
void handle_open_url(framework::AppHandle& app, const framework::Json& payload);
// Shows "main", routes the links (at most one navigation), then tells every page about all of them.
void handle_deep_links(framework::AppHandle& app, const std::vector<std::string>& links);
// The links this launch was started with, routed during setup: as handle_deep_links, but "main" is left for the
// splash page to show when the splash window is there.
void route_launch_links(framework::AppHandle& app, const std::vector<std::string>& links);

} // namespace orvane::desktop
