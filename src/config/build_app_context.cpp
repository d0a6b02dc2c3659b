/*
 * Assembles the framework's AppContext from values compiled into the shell: identity, the splash
 * window as the one initial window, the content policy, plugin settings, assets and icon, and the
 * permission, window-group and opener callbacks made by the config helpers. The development server
 * address is parsed only as a check, and a failure throws logic_error. The event and tray-id lists
 * mark what belongs to the program rather than to its pages.
 */
#include "config/build_app_context.hpp"

#include "config/default_icon.hpp"
#include "config/permission_check.hpp"
#include "config/window_builder.hpp"
#include "shell/content_policy.hpp"
#include "shell/identity.hpp"
#include "shell/plugin_config.hpp"
#include "shell/tray_menu.hpp"
#include "shell/window_settings.hpp"
#include "url/url.hpp"

#include <stdexcept>

namespace orvane::config {

framework::AppContext build_app_context(framework::EmbeddedAssets assets) {
    framework::AppContext context;
    context.identity = {std::string(shell::product_name), std::string(shell::app_version),
                        std::string(shell::app_identifier)};
    // Only the splash window is listed in the context; it is converted through the same builder as
    // any other window.
    context.windows.push_back(to_window_config(shell::splash_window_settings()));
    context.csp = shell::content_security_policy();
    // The parsed address is not stored. The parse only makes a malformed compiled-in address fail
    // at start-up.
    if (!url::parse(shell::dev_server_url)) {
        throw std::logic_error("the development server address does not parse");
    }
    context.plugins.deep_link_schemes = {std::string(shell::deep_link_scheme)};
    context.plugins.updater_endpoints = {shell::updater_endpoint()};
    context.plugins.updater_pubkey = std::string(shell::updater_pubkey());
    context.plugins.raw = shell::plugin_configuration();
    // The assets are moved in, so the caller's copy is left empty.
    context.assets = std::move(assets);
    context.default_window_icon = load_default_window_icon();
    context.permission_check = permission_check();
    context.window_group = window_group();
    // This is the window group named as confined to the framework.
    context.confined_group = "console-windows";
    // What the program itself announces; a console page cannot pose as the program with them.
    context.program_events = {"orvane://main-ready", "orvane://deep-link", "deep-link://new-url", "bridge://status"};
    // The tray icon `update_tray_status` finds by its id: a page's icon cannot stand in for it.
    context.program_tray_ids = {std::string(shell::tray_icon_id)};
    context.opener_scope = opener_scope();
    return context;
}

} // namespace orvane::config
