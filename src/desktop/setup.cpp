#include "desktop/setup.hpp"

#include "config/window_builder.hpp"
#include "desktop/deep_links.hpp"
#include "desktop/handlers.hpp"
#include "framework/startup_trace.hpp"
#include "shell/tray_menu.hpp"
#include "shell/window_settings.hpp"

namespace orvane::desktop {

framework::Shortcut floating_shortcut_z() {
    return framework::Shortcut::make(framework::ModControl | framework::ModShift, "KeyZ");
}

framework::Shortcut floating_shortcut_space() {
    return framework::Shortcut::make(framework::ModControl | framework::ModShift, "Space");
}

std::expected<void, std::string> setup_app(framework::AppHandle& app) {
    // A combination another program holds stays inactive; the other one still works.
    (void)app.shortcuts().register_shortcut(floating_shortcut_z(), "Call MOXEN");
    (void)app.shortcuts().register_shortcut(floating_shortcut_space(), "Call MOXEN");
    framework::startup_mark("shortcuts registered");

    auto main = config::to_window_config(shell::main_window_settings());
    main.on_page_load = [app](framework::Window& window, const framework::PageLoadEvent& event) mutable {
        handle_page_load(app, window, event);
    };
    if (auto built = app.build_window(std::move(main)); !built) {
        return std::unexpected(built.error());
    }
    framework::startup_mark("main built");

    framework::TrayConfig tray;
    tray.id = std::string(shell::tray_icon_id);
    for (const auto& item : shell::tray_items()) {
        tray.menu.push_back(framework::MenuItem{std::string(item.id), std::string(item.text), true, std::nullopt});
    }
    tray.menu_on_left_click = false;
    tray.icon = app.default_window_icon();
    tray.on_menu_event = handle_tray_menu_event;
    tray.on_icon_event = handle_tray_icon_event;
    if (auto built = app.build_tray(std::move(tray)); !built) {
        return std::unexpected(built.error());
    }
    framework::startup_mark("tray built");

    app.deep_link().on_open_url([app](const framework::Json& payload) mutable { handle_open_url(app, payload); });
    // The links this launch was started with were announced before anything listened; without this they would
    // be lost, while the same links given to a second start are routed.
    if (const auto links = app.deep_link().get_current()) {
        route_launch_links(app, *links);
    }
    return {};
}

} // namespace orvane::desktop
