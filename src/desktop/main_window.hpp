#pragma once

#include "framework/app_handle.hpp"

#include <expected>
#include <string>

namespace orvane::lib {

// Shows, unminimizes and focuses "main" and closes "splash"; with no "main", brings "splash" forward.
void show_main_window(framework::AppHandle& app);

std::expected<void, std::string> reveal_main_window(framework::AppHandle& app, const framework::Window& caller);
std::expected<void, std::string> retry_main_window(framework::AppHandle& app, const framework::Window& caller);
// Returns only when the guard refuses; otherwise the process restarts.
std::expected<void, std::string> relaunch_app(framework::AppHandle& app, const framework::Window& caller);

} // namespace orvane::lib
