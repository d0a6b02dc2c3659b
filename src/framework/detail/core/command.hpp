#pragma once

#include "framework/detail/core/page_call.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::framework::detail {

// What the core reads of a call's arguments before the handler runs: the argument naming the window (or web view)
// the call acts on (absent or null: the caller's own), or that it acts on every window at once.
struct Target {
    const char* argument = nullptr;
    const char* what = "window";
    bool every_window = false;
};

inline constexpr Target kCallerOnly{};
inline constexpr Target kLabelledWindow{"label", "window"};
inline constexpr Target kLabelledWebview{"label", "webview"};

// One framework command: its key ("plugin:window|show"), what the core reads before it runs, and the handler.
struct Command {
    std::string key;
    Target target;
    std::function<void(const PageCall&)> run;
    // The service the program must have registered for the row to run ("" for none); checked by the runner, so a
    // handler finds its service's state in place. Most rows need none and leave it out.
    std::string needs = {};
};

using CommandTable = std::vector<Command>;

// Rows "plugin:<service>|<name>" for a service's handlers by name, all with the same target.
CommandTable rows(std::string_view service, const PageCommands& handlers, Target target = kCallerOnly);
// The same rows, each refused until the program registered the service they belong to.
CommandTable service_rows(std::string_view service, const PageCommands& handlers, Target target = kCallerOnly);

} // namespace orvane::framework::detail
