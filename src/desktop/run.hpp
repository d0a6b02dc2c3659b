#pragma once

namespace orvane::desktop {

// The whole start-up: registers the state, services and handlers, assembles the context and runs the event loop.
// Returns the exit code; start-up failures end the process with code 101.
int run();

} // namespace orvane::desktop
