/*
 * Holds the seven tray items in menu order and maps each item id to the action that choosing it
 * triggers; every id in the table has a branch in tray_action.
 */
#include "shell/tray_menu.hpp"

#include <array>

namespace orvane::shell {
namespace {

constexpr std::array<TrayItem, 7> items{{
    {"call_moxen", "Call MOXEN (Ctrl+Shift+Z)"},
    {"spotlight", "Quick Ask"},
    {"show", "Show Orvane Workspace"},
    {"new_chat", "New Chat"},
    {"inbox", "Needs You"},
    {"bridge", "Local Bridge"},
    {"quit", "Quit Orvane"},
}};

} // namespace

std::span<const TrayItem> tray_items() {
    return items;
}

TrayAction tray_action(std::string_view id) {
    using Kind = TrayAction::Kind;
    if (id == "call_moxen") {
        return {Kind::ToggleFloating, {}};
    }
    if (id == "spotlight") {
        return {Kind::ToggleSpotlight, {}};
    }
    if (id == "show") {
        return {Kind::ShowMain, {}};
    }
    if (id == "new_chat") {
        // Only the path and query are returned; the console origin is not part of the route.
        return {Kind::OpenConsoleRoute, "/orvane/workspace?app=desktop&new=1"};
    }
    if (id == "inbox") {
        return {Kind::OpenConsoleRoute, "/orvane/reviews?app=desktop"};
    }
    if (id == "bridge") {
        return {Kind::OpenBridge, {}};
    }
    if (id == "quit") {
        return {Kind::Quit, {}};
    }
    // Unknown ids get Kind::None and an empty route.
    return {};
}

} // namespace orvane::shell
