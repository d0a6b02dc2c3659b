#pragma once

#include "framework/invoke.hpp"
#include "framework/json.hpp"

#include <expected>
#include <functional>
#include <string>

namespace orvane::desktop {

using SessionCommand = std::function<std::expected<framework::Json, std::string>()>;

// Takes over answering `call` and runs `command` on the session store's own thread, after every store command
// called before it; the page is answered when the command ends. The UI thread never waits for the Secret Service.
void run_session_command(framework::Invoke& call, SessionCommand command);

} // namespace orvane::desktop
