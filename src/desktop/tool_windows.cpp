/*
 * Opens, toggles and hides the program's tool windows and sets the tray tooltip. Each operation
 * looks up its window by label and creates it from its settings only when it is absent. Operations
 * on an existing window drop their failures, so only a failed creation or a floating-window
 * address that does not parse reaches the caller.
 */
#include "desktop/tool_windows.hpp"

#include "config/window_builder.hpp"
#include "shell/text.hpp"
#include "shell/tray_menu.hpp"
#include "url/url.hpp"

namespace orvane::desktop {
namespace {

bool visible(const framework::Window& window) {
    // A failed query counts as not visible.
    return window.is_visible().value_or(false);
}

} // namespace

std::expected<void, std::string> create_window(framework::AppHandle& app, const shell::WindowSettings& settings) {
    auto built = app.build_window(config::to_window_config(settings));
    if (!built) {
        return std::unexpected(built.error());
    }
    return {};
}

std::expected<void, std::string> toggle_spotlight_window(framework::AppHandle& app) {
    const auto window = app.get_window("spotlight");
    if (!window) {
        // A missing spotlight is built rather than toggled; the next call finds it and toggles it.
        return create_window(app, shell::spotlight_window_settings());
    }
    if (visible(*window)) {
        (void)window->hide();
    } else {
        (void)window->center();
        (void)window->show();
        (void)window->set_focus();
    }
    return {};
}

std::expected<void, std::string> hide_spotlight_window(framework::AppHandle& app) {
    // When the window is absent there is nothing to hide, and the call still succeeds.
    if (const auto window = app.get_window("spotlight")) {
        (void)window->hide();
    }
    return {};
}

std::expected<void, std::string> toggle_moxen_floating_window(framework::AppHandle& app) {
    const auto window = app.get_window("moxen-floating");
    if (window) {
        if (visible(*window)) {
            (void)window->hide();
        } else {
            // Not re-centred: it keeps the place the user gave it.
            (void)window->show();
            (void)window->set_focus();
        }
        return {};
    }
    auto settings = shell::moxen_floating_window_settings();
    // The page address is parsed and written back in the form href() gives before the window is
    // built; an address that does not parse fails the call.
    const auto parsed = url::parse(settings.page);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    settings.page = parsed->href();
    return create_window(app, settings);
}

std::expected<void, std::string> open_bridge_window(framework::AppHandle& app) {
    if (const auto window = app.get_window("bridge")) {
        (void)window->show();
        (void)window->set_focus();
        return {};
    }
    return create_window(app, shell::bridge_window_settings());
}

std::expected<void, std::string> update_tray_status(framework::AppHandle& app, const std::string& tooltip) {
    // The tooltip is trimmed of white space; with no tray of that id nothing happens and the call
    // succeeds.
    if (const auto tray = app.tray_by_id(std::string(shell::tray_icon_id))) {
        (void)tray->set_tooltip(std::string(shell::trim_white_space(tooltip)));
    }
    return {};
}

} // namespace orvane::desktop
