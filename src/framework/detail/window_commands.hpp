#pragma once

#include "framework/detail/updater_commands.hpp"
#include "framework/json.hpp"

#include <memory>
#include <string>

namespace orvane::framework::detail {

class Runtime;
struct WindowSlot;

// "plugin:window|..." on the calling window, or on `label` when given. false: not a window command.
bool run_window_command(Runtime& runtime, const std::shared_ptr<WindowSlot>& caller, const std::string& command,
                        const Json& args, const Respond& respond);

} // namespace orvane::framework::detail
