#pragma once

#include <chrono>
#include <expected>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace orvane::session_store {

struct PromptOutcome {
    std::expected<void, std::string> outcome;
    // The service instance that showed the prompt left the bus, or the bus connection closed.
    bool service_gone = false;
};

// Shows the Secret Service prompt at `prompt_path` of the service instance with the unique bus name `owner`, and
// waits for its Completed signal for at most `prompt_deadline` (each call on the way has `call_deadline`). Gives up
// at once when that instance leaves the bus (it crashed or was replaced) or the connection closes: nothing would
// ever complete the prompt then. Runs on the calling thread, in a main context of its own.
PromptOutcome run_unlock_prompt(GDBusConnection* bus, const std::string& owner, const std::string& prompt_path,
                                std::chrono::milliseconds call_deadline, std::chrono::milliseconds prompt_deadline);

} // namespace orvane::session_store
