#pragma once

#include "framework/detail/core/command.hpp"

#include <expected>
#include <string>

namespace orvane::framework::detail {

class Runtime;

// Each facility's keys, one row each; found by the facility name the key carries.
CommandTable app_commands();
CommandTable deep_link_commands();
CommandTable dialog_commands();
CommandTable event_commands();
CommandTable image_commands();
CommandTable menu_commands();
CommandTable notification_commands();
CommandTable opener_commands();
CommandTable path_commands();
CommandTable resources_commands();
CommandTable tray_commands();
CommandTable updater_commands();
CommandTable webview_commands();
CommandTable window_commands();
// The window facility's monitor, cursor, theme and mobile-only queries (in the window facility's folder).
CommandTable monitor_commands();

// How the services with state of their own set it up on the runtime (see `ServiceStart`).
std::expected<bool, std::string> start_deep_link(Runtime& runtime);
std::expected<bool, std::string> start_notifications(Runtime& runtime);
std::expected<bool, std::string> start_opener(Runtime& runtime);
std::expected<bool, std::string> start_updater(Runtime& runtime);

// Every framework command of this program.
CommandTable framework_commands();

} // namespace orvane::framework::detail
