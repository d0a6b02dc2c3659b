#pragma once

#include "framework/detail/core/command.hpp"
#include "framework/detail/core/runtime.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace orvane::framework::detail {

// A service's handlers by name, each given the call and the state the service's start made.
template <typename State>
using StateCommands = std::map<std::string, std::function<void(const PageCall&, State&)>, std::less<>>;

// How a facility reaches its platform service: the service's start makes one `State` on the runtime
// (`Runtime::facility_state`), which holds the service, and these rows hand it to every handler. The runner refuses
// the rows until the program registered the service, and registered services start before any page runs, so the
// state is there whenever a handler is.
template <typename State>
CommandTable state_rows(std::string_view service, const StateCommands<State>& handlers, Target target = kCallerOnly) {
    PageCommands plain;
    for (const auto& [name, run] : handlers) {
        plain.emplace(name, [run](const PageCall& call) { run(call, *call.runtime.find_state<State>()); });
    }
    return service_rows(service, plain, target);
}

} // namespace orvane::framework::detail
