/*
 * Brings the main window forward, answers the splash page's guarded commands about it and
 * navigates it. Each command runs ensure_local_window first and returns its refusal unchanged. The
 * rest read or change the "main" and "splash" windows through the app handle, and MainLoadState
 * holds the finished page load that main_window_ready reports.
 */
#include "desktop/main_window.hpp"

#include "desktop/guard.hpp"
#include "shell/console_url.hpp"
#include "shell/hosts.hpp"

// Window operations on existing windows drop their failures throughout: a window that is gone or
// refuses one step must not stop the next.

namespace orvane::desktop {

void show_main_window(framework::AppHandle& app) {
    if (const auto main = app.get_window("main")) {
        (void)main->show();
        (void)main->unminimize();
        (void)main->set_focus();
        if (const auto splash = app.get_window("splash")) {
            (void)splash->close();
        }
        return;
    }
    if (const auto splash = app.get_window("splash")) {
        (void)splash->show();
        (void)splash->set_focus();
    }
}

std::expected<bool, std::string> main_window_ready(framework::AppHandle& app, const framework::Invoke& call) {
    if (auto allowed = ensure_local_window(call); !allowed) {
        return std::unexpected(allowed.error());
    }
    const auto state = app.state<MainLoadState>();
    // A missing MainLoadState counts as not ready, the same as an unfinished load.
    return state && state->finished;
}

std::expected<void, std::string> navigate_main(framework::Window& main, const std::string& href, Navigation form) {
    // A failed query (no value) takes the script path, as does a window that has committed a
    // document.
    if (const auto committed = main.has_committed_document(); committed && !*committed) {
        return main.load_url(href);
    }
    return main.eval(form == Navigation::Assign ? shell::navigation_script_assign(href)
                                                : shell::navigation_script_replace(href));
}

std::expected<void, std::string> reveal_main_window(framework::AppHandle& app, const framework::Invoke& call) {
    if (auto allowed = ensure_local_window(call); !allowed) {
        return allowed;
    }
    const auto splash = app.get_window("splash");
    // With no splash left there is nothing to take a position from, so "main" is shown the usual
    // way.
    if (!splash) {
        show_main_window(app);
        return {};
    }
    if (const auto main = app.get_window("main")) {
        // Placing "main" where the splash stood makes the swap look like one window; each geometry
        // step is skipped if its query fails.
        if (const auto position = splash->outer_position()) {
            (void)main->set_position(*position);
        }
        // The inner size of "main" takes the whole outer size of "splash".
        if (const auto size = splash->outer_size()) {
            (void)main->set_size(*size);
        }
        (void)main->show();
        (void)main->set_focus();
    }
    (void)splash->close();
    return {};
}

std::expected<void, std::string> retry_main_window(framework::AppHandle& app, const framework::Invoke& call) {
    if (auto allowed = ensure_local_window(call); !allowed) {
        return allowed;
    }
    // Goes back to the console start address in the Replace form; a navigation failure is dropped,
    // so the call itself still succeeds.
    if (const auto main = app.get_window("main")) {
        (void)navigate_main(*main, shell::console_start_url(), Navigation::Replace);
    }
    return {};
}

std::expected<void, std::string> relaunch_app(framework::AppHandle& app, const framework::Invoke& call) {
    if (auto allowed = ensure_local_window(call); !allowed) {
        return allowed;
    }
    app.restart();
    return {};
}

} // namespace orvane::desktop
