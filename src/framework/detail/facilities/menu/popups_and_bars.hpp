#pragma once

#include "framework/detail/core/page_call.hpp"

namespace orvane::framework::detail::menu {

// Shows a menu as a popup at a point of a window, or as the menu bar of one window or of every window.
void popup(const PageCall& call);
void set_as_window_menu(const PageCall& call);
void set_as_app_menu(const PageCall& call);

} // namespace orvane::framework::detail::menu
