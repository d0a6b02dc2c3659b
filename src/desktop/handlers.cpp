#include "desktop/handlers.hpp"

#include "desktop/console_routes.hpp"
#include "desktop/main_window.hpp"
#include "desktop/setup.hpp"
#include "desktop/tool_windows.hpp"
#include "shell/tray_menu.hpp"

#include <malloc.h>

// The tray, the shortcuts and the page-load callback drop every error of the bodies they call:
// there is no page to answer and nothing to show the user.

namespace orvane::desktop {

void handle_global_shortcut(framework::AppHandle& app, const framework::Shortcut& shortcut,
                            framework::ShortcutState state) {
    if (state != framework::ShortcutState::Pressed) {
        return;
    }
    if (shortcut == floating_shortcut_z() || shortcut == floating_shortcut_space()) {
        (void)toggle_moxen_floating_window(app);
    }
}

void handle_tray_menu_event(framework::AppHandle& app, const std::string& item_id) {
    using Kind = shell::TrayAction::Kind;
    const auto action = shell::tray_action(item_id);
    switch (action.kind) {
    case Kind::ToggleFloating:
        (void)toggle_moxen_floating_window(app);
        break;
    case Kind::ToggleSpotlight:
        (void)toggle_spotlight_window(app);
        break;
    case Kind::ShowMain:
        show_main_window(app);
        break;
    case Kind::OpenConsoleRoute:
        (void)open_console_route(app, action.route);
        break;
    case Kind::OpenBridge:
        (void)open_bridge_window(app);
        break;
    case Kind::Quit:
        app.exit(0);
        break;
    case Kind::None:
        break;
    }
}

void handle_tray_icon_event(framework::AppHandle& app, const framework::TrayIconEvent& event) {
    using Event = framework::TrayIconEvent;
    if (event.kind == Event::Kind::Click && event.button == Event::Button::Left &&
        event.button_state == Event::ButtonState::Up) {
        show_main_window(app);
    }
}

void handle_window_event(framework::Window& window, framework::WindowEvent& event) {
    if (window.label() == "main" && event.kind == framework::WindowEvent::Kind::CloseRequested) {
        event.prevent_close();
        (void)window.hide();
    }
    // The splash page, its view and the assets it was served are freed by now; the allocator would keep the
    // freed pages for later, but nothing of that size comes again after start-up.
    if (window.label() == "splash" && event.kind == framework::WindowEvent::Kind::Destroyed) {
        ::malloc_trim(0);
    }
}

void handle_page_load(framework::AppHandle& app, framework::Window&, const framework::PageLoadEvent& event) {
    if (event.kind == framework::PageLoadEvent::Kind::Finished) {
        if (const auto state = app.state<MainLoadState>()) {
            state->finished = true;
        }
        app.emit(main_ready_event, nullptr);
    }
}

} // namespace orvane::desktop
