#pragma once

#include <string>
#include <string_view>

namespace orvane::framework::services {

// The engine's flags (QTWEBENGINE_CHROMIUM_FLAGS) without any switch that opens its debugging endpoint
// (--remote-debugging-port, -pipe, -address and the like). The text is split into arguments as the engine splits
// it: at blanks, with double quotes grouping and then dropped, so a quoted switch is found too.
std::string without_remote_debugging(std::string_view flags);

// Before the web engine starts, in builds without developer tools: the engine's debugging endpoint lets any local
// process drive every page, the program's own included, without asking anyone. Removes QTWEBENGINE_REMOTE_DEBUGGING
// and the switches above from the process's environment (so a relaunch starts without them too).
void refuse_remote_debugging();

} // namespace orvane::framework::services
