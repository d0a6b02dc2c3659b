#pragma once

#include "framework/invoke.hpp"

namespace orvane::desktop {

// The application's command dispatcher: answers the call and returns true for one of its commands,
// returns false without answering for any other name.
bool handle_invoke(framework::Invoke& call);

} // namespace orvane::desktop
