#pragma once

#include "framework/detail/page_call.hpp"

#include <string_view>

namespace orvane::framework::detail {

// Runs `call.command` when it is `prefix` followed by a name in `table` and returns true; false for any other key.
bool run_from_table(const PageCall& call, std::string_view prefix, const PageCommands& table);

// The facilities; each answers and returns true for its own keys, false for any other.
bool run_app_command(const PageCall& call);
bool run_image_command(const PageCall& call);
bool run_menu_command(const PageCall& call);
bool run_tray_command(const PageCall& call);
bool run_path_command(const PageCall& call);
bool run_webview_command(const PageCall& call);
bool run_monitor_command(const PageCall& call);
bool run_window_command(const PageCall& call);
bool run_notification_command(const PageCall& call);
bool run_dialog_command(const PageCall& call);
bool run_opener_command(const PageCall& call);
bool run_updater_command(const PageCall& call);

} // namespace orvane::framework::detail
