/*
 * Lists the framework permission keys of the plugin commands, each with whom it is granted to and
 * in which grants it is repeated. The four constexpr helpers fix GrantedTo and Repeated for a
 * group, so every entry reads as one call with only its key. permission_keys hands out the static
 * table as a read-only span. The keys are listed in byte order, by plugin and then by command, so
 * a new key has one obvious place.
 */
#include "shell/permission_keys.hpp"

#include <array>

namespace orvane::shell {
namespace {

// Granted to the local tools only and never repeated; used for deep-link get_current, the dialog
// commands, the updater commands and window close.
constexpr PermissionKey local_tools(std::string_view key) {
    return {key, GrantedTo::LocalTools, Repeated::Never};
}

// Granted to the local tools and the console, listed once; used for the image, menu, notification,
// opener, path, resources, tray and webview keys and for every window key except close.
constexpr PermissionKey with_console(std::string_view key) {
    return {key, GrantedTo::LocalToolsAndConsole, Repeated::Never};
}

// Same grant as with_console, but repeated in the local grant; used for every app plugin key.
constexpr PermissionKey repeated_locally(std::string_view key) {
    return {key, GrantedTo::LocalToolsAndConsole, Repeated::InLocalGrant};
}

// Same grant again, repeated in both the local and the console grants; used for the four event
// keys: emit, emit_to, listen and unlisten.
constexpr PermissionKey repeated_everywhere(std::string_view key) {
    return {key, GrantedTo::LocalToolsAndConsole, Repeated::InLocalAndConsoleGrants};
}

// To change whom a command is granted to, switch the helper its entry calls; the key text stays as
// it is.
constexpr std::array<PermissionKey, 129> keys{
    repeated_locally("plugin:app|bundle_type"),
    repeated_locally("plugin:app|framework_version"),
    repeated_locally("plugin:app|identifier"),
    repeated_locally("plugin:app|name"),
    repeated_locally("plugin:app|register_listener"),
    repeated_locally("plugin:app|remove_listener"),
    repeated_locally("plugin:app|supports_multiple_windows"),
    repeated_locally("plugin:app|version"),
    local_tools("plugin:deep-link|get_current"),
    local_tools("plugin:dialog|message"),
    local_tools("plugin:dialog|open"),
    local_tools("plugin:dialog|save"),
    repeated_everywhere("plugin:event|emit"),
    repeated_everywhere("plugin:event|emit_to"),
    repeated_everywhere("plugin:event|listen"),
    repeated_everywhere("plugin:event|unlisten"),
    with_console("plugin:image|from_bytes"),
    with_console("plugin:image|from_path"),
    with_console("plugin:image|new"),
    with_console("plugin:image|rgba"),
    with_console("plugin:image|size"),
    with_console("plugin:menu|append"),
    with_console("plugin:menu|create_default"),
    with_console("plugin:menu|get"),
    with_console("plugin:menu|insert"),
    with_console("plugin:menu|is_checked"),
    with_console("plugin:menu|is_enabled"),
    with_console("plugin:menu|items"),
    with_console("plugin:menu|new"),
    with_console("plugin:menu|popup"),
    with_console("plugin:menu|prepend"),
    with_console("plugin:menu|remove"),
    with_console("plugin:menu|remove_at"),
    with_console("plugin:menu|set_accelerator"),
    with_console("plugin:menu|set_as_app_menu"),
    with_console("plugin:menu|set_as_help_menu_for_nsapp"),
    with_console("plugin:menu|set_as_window_menu"),
    with_console("plugin:menu|set_as_windows_menu_for_nsapp"),
    with_console("plugin:menu|set_checked"),
    with_console("plugin:menu|set_enabled"),
    with_console("plugin:menu|set_icon"),
    with_console("plugin:menu|set_text"),
    with_console("plugin:menu|text"),
    with_console("plugin:notification|batch"),
    with_console("plugin:notification|cancel"),
    with_console("plugin:notification|check_permissions"),
    with_console("plugin:notification|create_channel"),
    with_console("plugin:notification|delete_channel"),
    with_console("plugin:notification|get_active"),
    with_console("plugin:notification|get_pending"),
    with_console("plugin:notification|is_permission_granted"),
    with_console("plugin:notification|list_channels"),
    with_console("plugin:notification|notify"),
    with_console("plugin:notification|permission_state"),
    with_console("plugin:notification|register_action_types"),
    with_console("plugin:notification|register_listener"),
    with_console("plugin:notification|remove_active"),
    with_console("plugin:notification|remove_listener"),
    with_console("plugin:notification|request_permission"),
    with_console("plugin:notification|show"),
    with_console("plugin:opener|open_url"),
    with_console("plugin:opener|reveal_item_in_dir"),
    with_console("plugin:path|basename"),
    with_console("plugin:path|dirname"),
    with_console("plugin:path|extname"),
    with_console("plugin:path|is_absolute"),
    with_console("plugin:path|join"),
    with_console("plugin:path|normalize"),
    with_console("plugin:path|resolve"),
    with_console("plugin:path|resolve_directory"),
    with_console("plugin:path|resolve_external_bin"),
    with_console("plugin:resources|close"),
    with_console("plugin:tray|get_by_id"),
    with_console("plugin:tray|new"),
    with_console("plugin:tray|remove_by_id"),
    with_console("plugin:tray|set_icon"),
    with_console("plugin:tray|set_icon_as_template"),
    with_console("plugin:tray|set_icon_templated"),
    with_console("plugin:tray|set_icon_with_as_template"),
    with_console("plugin:tray|set_menu"),
    with_console("plugin:tray|set_native_icon"),
    with_console("plugin:tray|set_show_menu_on_left_click"),
    with_console("plugin:tray|set_show_menu_on_right_click"),
    with_console("plugin:tray|set_temp_dir_path"),
    with_console("plugin:tray|set_title"),
    with_console("plugin:tray|set_tooltip"),
    with_console("plugin:tray|set_visible"),
    with_console("plugin:tray|show_menu"),
    local_tools("plugin:updater|check"),
    local_tools("plugin:updater|download"),
    local_tools("plugin:updater|download_and_install"),
    local_tools("plugin:updater|install"),
    with_console("plugin:webview|get_all_webviews"),
    with_console("plugin:webview|internal_toggle_devtools"),
    with_console("plugin:webview|webview_position"),
    with_console("plugin:webview|webview_size"),
    with_console("plugin:window|activity_name"),
    with_console("plugin:window|available_monitors"),
    local_tools("plugin:window|close"),
    with_console("plugin:window|current_monitor"),
    with_console("plugin:window|cursor_position"),
    with_console("plugin:window|get_all_windows"),
    with_console("plugin:window|hide"),
    with_console("plugin:window|inner_position"),
    with_console("plugin:window|inner_size"),
    with_console("plugin:window|internal_toggle_maximize"),
    with_console("plugin:window|is_always_on_top"),
    with_console("plugin:window|is_closable"),
    with_console("plugin:window|is_decorated"),
    with_console("plugin:window|is_enabled"),
    with_console("plugin:window|is_focused"),
    with_console("plugin:window|is_fullscreen"),
    with_console("plugin:window|is_maximizable"),
    with_console("plugin:window|is_maximized"),
    with_console("plugin:window|is_minimizable"),
    with_console("plugin:window|is_minimized"),
    with_console("plugin:window|is_resizable"),
    with_console("plugin:window|is_visible"),
    with_console("plugin:window|monitor_from_point"),
    with_console("plugin:window|outer_position"),
    with_console("plugin:window|outer_size"),
    with_console("plugin:window|primary_monitor"),
    with_console("plugin:window|scale_factor"),
    with_console("plugin:window|scene_identifier"),
    with_console("plugin:window|set_focus"),
    with_console("plugin:window|set_title"),
    with_console("plugin:window|show"),
    with_console("plugin:window|theme"),
    with_console("plugin:window|title"),
};

} // namespace

// The span views the static constexpr table, so callers may keep it for the whole run and cannot
// change the entries through it.
std::span<const PermissionKey> permission_keys() {
    return keys;
}

} // namespace orvane::shell
