/*
 * Opens a detached window under a label derived from the given one, or re-focuses it if it already
 * exists. An existing window is shown and focused whatever route was asked for. Otherwise
 * classify_detached_route chooses between the console and local kinds. A console route needs only
 * a resolved URL, while a local route first requires the caller to pass ensure_local_window and
 * only then reports its own route error.
 */
#include "desktop/detached_window.hpp"

#include "desktop/guard.hpp"
#include "desktop/tool_windows.hpp"
#include "shell/detached_label.hpp"
#include "shell/detached_route.hpp"

namespace orvane::desktop {

std::expected<void, std::string> open_detached_window(framework::AppHandle& app, const framework::Invoke& call,
                                                      const std::string& label, const std::string& title,
                                                      const std::string& hash_route) {
    const auto window_label = shell::detached_window_label(label);
    if (const auto existing = app.get_window(window_label)) {
        (void)existing->show();
        (void)existing->set_focus();
        // Failures to show or focus are ignored, and the call still succeeds.
        return {};
    }
    const auto route = shell::classify_detached_route(hash_route);
    if (const auto* console = std::get_if<shell::ConsoleDetachedRoute>(&route)) {
        if (!console->url) {
            return std::unexpected(console->url.error());
        }
        return create_window(app, shell::console_detached_window_settings(window_label, title, console->url->href()));
    }
    // The variant has only two kinds, and the console kind returned above.
    const auto& local = std::get<shell::LocalDetachedRoute>(route);
    // The guard runs before the route error is checked, so a caller that is not local learns only
    // that it was refused.
    if (auto allowed = ensure_local_window(call); !allowed) {
        return allowed;
    }
    if (!local.route) {
        return std::unexpected(local.route.error());
    }
    return create_window(app, shell::local_detached_window_settings(window_label, title, *local.route));
}

} // namespace orvane::desktop
