#pragma once

#include "framework/app_handle.hpp"
#include "shell/window_settings.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Each returns the framework's error text only when a window cannot be created.
std::expected<void, std::string> toggle_spotlight_window(framework::AppHandle& app);
std::expected<void, std::string> hide_spotlight_window(framework::AppHandle& app);
std::expected<void, std::string> toggle_moxen_floating_window(framework::AppHandle& app);
std::expected<void, std::string> open_bridge_window(framework::AppHandle& app);
std::expected<void, std::string> update_tray_status(framework::AppHandle& app, const std::string& tooltip);

// Creates a window from its settings; the error is the framework's description.
std::expected<void, std::string> create_window(framework::AppHandle& app, const shell::WindowSettings& settings);

} // namespace orvane::desktop
