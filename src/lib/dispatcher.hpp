#pragma once

#include "framework/invoke.hpp"

#include <span>
#include <string_view>

namespace orvane::lib {

// The application's command dispatcher: answers the call and returns true for one of its commands,
// returns false without answering for any other name.
bool handle_invoke(framework::Invoke& call);

// The names the dispatcher knows, in table order.
std::span<const std::string_view> command_names();

} // namespace orvane::lib
