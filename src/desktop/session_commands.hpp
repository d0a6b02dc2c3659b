#pragma once

#include "framework/invoke.hpp"
#include "framework/json.hpp"
#include "session_store/command_queue.hpp"

#include <expected>
#include <functional>
#include <string>

namespace orvane::desktop {

// Gets the time its credential-store work must end by (see session_store::CommandQueue).
using SessionCommand =
    std::function<std::expected<framework::Json, std::string>(session_store::CommandClock::time_point)>;

// Takes over answering `call` and runs `command` on the session store's own thread, after every store command
// called before it; the page is answered when the command ends, within session_store::answer_bound of now. The UI
// thread never waits for the Secret Service.
void run_session_command(framework::Invoke& call, SessionCommand command);

} // namespace orvane::desktop
