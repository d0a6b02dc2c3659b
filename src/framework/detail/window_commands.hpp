#pragma once

#include <memory>
#include <string>

#include "framework/detail/updater_commands.hpp"
#include "framework/json.hpp"

namespace orvane::framework::detail {

class Runtime;
struct WindowSlot;

// "plugin:window|..." on the calling window, or on `label` when given. false: not a window command.
bool run_window_command(Runtime& runtime, const std::shared_ptr<WindowSlot>& caller, const std::string& command,
                        const Json& args, const Respond& respond);

} // namespace orvane::framework::detail
