#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::shell {

struct TrayItem {
    std::string_view id;
    std::string_view text;
};

// The seven items of the tray menu, in menu order.
std::span<const TrayItem> tray_items();

inline constexpr std::string_view tray_icon_id = "orvane-tray";

struct TrayAction {
    enum class Kind { None, ToggleFloating, ToggleSpotlight, ShowMain, OpenConsoleRoute, OpenBridge, Quit };
    Kind kind = Kind::None;
    std::string route; // for OpenConsoleRoute
};

// What choosing the menu item `id` does (exact, case-sensitive; an unknown id does nothing).
TrayAction tray_action(std::string_view id);

} // namespace orvane::shell
