#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::shell {

// A window as this program declares it, free of any toolkit type.
struct WindowSettings {
    enum class Page { External, App };

    std::string label;
    Page page_kind = Page::App;
    std::string page; // an absolute URL, or an embedded asset path with its route fragment
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool center = false;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    std::optional<std::uint32_t> background_rgb; // 0xRRGGBB, opaque
    std::optional<std::string> user_agent;
};

WindowSettings splash_window_settings();
WindowSettings main_window_settings();
WindowSettings spotlight_window_settings();
WindowSettings moxen_floating_window_settings();
WindowSettings bridge_window_settings();
// `url` is what resolve_console_url gave.
WindowSettings console_detached_window_settings(std::string label, std::string title, std::string url);
// `route` is "/spotlight" or "/bridge".
WindowSettings local_detached_window_settings(std::string label, std::string title, const std::string& route);

// The fixed address of "moxen-floating".
std::string moxen_floating_url();

} // namespace orvane::shell
