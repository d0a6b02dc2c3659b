#pragma once

#include "framework/app_handle.hpp"
#include "framework/shortcut.hpp"
#include "framework/tray.hpp"
#include "framework/window.hpp"
#include "framework/window_event.hpp"

#include <string>

namespace orvane::desktop {

// The program's answers to what the user does outside a page: a global shortcut, the tray's menu and icon, a
// window's events, and a page load in "main".
void handle_global_shortcut(framework::AppHandle& app, const framework::Shortcut& shortcut,
                            framework::ShortcutState state);
void handle_tray_menu_event(framework::AppHandle& app, const std::string& item_id);
void handle_tray_icon_event(framework::AppHandle& app, const framework::TrayIconEvent& event);
void handle_window_event(framework::Window& window, framework::WindowEvent& event);
void handle_page_load(framework::AppHandle& app, framework::Window& window, const framework::PageLoadEvent& event);

} // namespace orvane::desktop
