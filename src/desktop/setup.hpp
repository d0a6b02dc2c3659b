#pragma once

#include "framework/app_handle.hpp"
#include "framework/shortcut.hpp"
#include "framework/window_config.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Ctrl+Shift+Z and Ctrl+Shift+Space: both call up the floating assistant.
framework::Shortcut floating_shortcut_z();
framework::Shortcut floating_shortcut_space();

// Registers both shortcuts, builds the hidden "main", the tray and the deep-link listener.
std::expected<void, std::string> setup_app(framework::AppHandle& app);

inline constexpr const char* main_ready_event = "orvane://main-ready";

} // namespace orvane::desktop
