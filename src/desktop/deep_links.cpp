#include "desktop/deep_links.hpp"

#include "desktop/main_window.hpp"
#include "desktop/tool_windows.hpp"
#include "shell/console_url.hpp"
#include "shell/deep_links.hpp"

namespace orvane::desktop {

void handle_second_instance(framework::AppHandle& app, const std::vector<std::string>& args, const std::string&) {
    const auto links = shell::filter_deep_link_args(args);
    if (links.empty()) {
        show_main_window(app);
        return;
    }
    handle_deep_links(app, links);
}

void handle_open_url(framework::AppHandle& app, const framework::Json& payload) {
    if (const auto links = shell::read_new_url_payload(payload)) {
        handle_deep_links(app, *links);
    }
}

namespace {

void route_links(framework::AppHandle& app, const std::vector<std::string>& links, bool show_main) {
    using Kind = shell::DeepLinkAction::Kind;
    for (const auto& action : shell::route_deep_links(links)) {
        switch (action.kind) {
        case Kind::ShowMain:
            if (show_main) {
                show_main_window(app);
            }
            break;
        case Kind::ToggleFloating:
            (void)toggle_moxen_floating_window(app);
            break;
        case Kind::NavigateMain:
            if (const auto main = app.get_window("main")) {
                (void)navigate_main(*main, action.url, Navigation::Assign);
            }
            break;
        case Kind::EmitDeepLink:
            app.emit(std::string(shell::deep_link_event), framework::Json(action.links));
            break;
        }
    }
}

} // namespace

void handle_deep_links(framework::AppHandle& app, const std::vector<std::string>& links) {
    route_links(app, links, true);
}

void route_launch_links(framework::AppHandle& app, const std::vector<std::string>& links) {
    // The splash window has not been shown yet: closing it now would cut its page's update check and hand-over
    // short. "main" takes the route while hidden, and the splash page hands over to it as on any launch.
    route_links(app, links, !app.get_window("splash"));
}

} // namespace orvane::desktop
