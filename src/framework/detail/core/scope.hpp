#pragma once

#include "framework/app_context.hpp"
#include "framework/detail/core/command.hpp"
#include "framework/json.hpp"

#include <optional>
#include <string>

namespace orvane::framework::detail {

// Whether two windows belong to the same window group. Without a group table every window is a group of its own.
bool same_window_group(const AppContext& context, const std::string& a, const std::string& b);

// Whether a page of `origin` in the window `label` is confined: a remote page anywhere, and every page in a window
// of the confined group, so what a window of that group is made to show never widens its reach.
bool is_confined(const AppContext& context, const std::string& label, const PageOrigin& origin);

// Whether the window `label` belongs to the confined group.
bool in_confined_group(const AppContext& context, const std::string& label);

// The scope rule for a confined page in the window `caller`: the refusal when the command names, by the argument its
// target reads, a window or web view outside the caller's window group, or acts on every window at once.
std::optional<std::string> scope_refusal(const AppContext& context, const std::string& caller, const Command& command,
                                         const Json& args);

// Events that only the program itself emits; a confined page may not send them.
bool is_program_event(const AppContext& context, const std::string& event);

} // namespace orvane::framework::detail
