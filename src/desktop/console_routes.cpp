/*
 * Turns a console route into a navigation of the "main" window. A route that fails to resolve
 * returns its error before any window is touched. Otherwise "main" is shown and assigned the
 * resolved href. A spotlight goal is made into a route by the shell and then takes the same path.
 */
#include "desktop/console_routes.hpp"

#include "desktop/main_window.hpp"
#include "shell/console_url.hpp"

namespace orvane::desktop {

std::expected<void, std::string> open_console_route(framework::AppHandle& app, const std::string& route) {
    const auto target = shell::resolve_console_url(route);
    if (!target) {
        return std::unexpected(target.error());
    }
    show_main_window(app);
    const auto main = app.get_window("main");
    if (!main) {
        // If "main" is absent even after being shown, the call reports success without navigating.
        return {};
    }
    return navigate_main(*main, target->href(), Navigation::Assign);
}

std::expected<void, std::string> dispatch_spotlight_goal(framework::AppHandle& app, const std::string& goal) {
    return open_console_route(app, shell::spotlight_goal_route(goal));
}

} // namespace orvane::desktop
