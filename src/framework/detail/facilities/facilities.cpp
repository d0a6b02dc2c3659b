/*
 * Gathers the command rows of every facility listed here into one table, in the listed order,
 * moving each command out of the temporary table its facility function returns.
 */
#include "framework/detail/facilities/facilities.hpp"

namespace orvane::framework::detail {

CommandTable framework_commands() {
    CommandTable all;
    for (const auto& facility :
         {app_commands, deep_link_commands, dialog_commands, event_commands, image_commands, menu_commands,
          notification_commands, opener_commands, path_commands, resources_commands, tray_commands, updater_commands,
          webview_commands, window_commands, monitor_commands}) {
        for (auto& command : facility()) {
            all.push_back(std::move(command));
        }
    }
    return all;
}

} // namespace orvane::framework::detail
