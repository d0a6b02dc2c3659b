#pragma once

#include "framework/app_handle.hpp"
#include "framework/shortcut.hpp"
#include "framework/tray.hpp"
#include "framework/window.hpp"
#include "framework/window_config.hpp"
#include "framework/window_event.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Ctrl+Shift+Z and Ctrl+Shift+Space: both call up the floating assistant.
framework::Shortcut floating_shortcut_z();
framework::Shortcut floating_shortcut_space();

// Registers both shortcuts, builds the hidden "main", the tray and the deep-link listener.
std::expected<void, std::string> setup_app(framework::AppHandle& app);

void handle_global_shortcut(framework::AppHandle& app, const framework::Shortcut& shortcut,
                            framework::ShortcutState state);
void handle_tray_menu_event(framework::AppHandle& app, const std::string& item_id);
void handle_tray_icon_event(framework::AppHandle& app, const framework::TrayIconEvent& event);
void handle_window_event(framework::Window& window, framework::WindowEvent& event);
void handle_page_load(framework::AppHandle& app, framework::Window& window, const framework::PageLoadEvent& event);

inline constexpr const char* main_ready_event = "orvane://main-ready";

} // namespace orvane::desktop
