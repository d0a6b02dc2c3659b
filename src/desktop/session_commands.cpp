/*
 * Hands a store command to the session store's queue with a deferred answer captured beside it, so
 * the page is resolved or rejected from the queue's thread with the command's result.
 */
#include "desktop/session_commands.hpp"

#include "framework/deferred_answer.hpp"
#include "session_store/command_queue.hpp"

namespace orvane::desktop {

void run_session_command(framework::Invoke& call, SessionCommand command) {
    session_store::command_queue().post([answer = framework::DeferredAnswer(call),
                                         command = std::move(command)](session_store::CommandClock::time_point until) {
        auto result = command(until);
        if (result) {
            answer.resolve(std::move(*result));
        } else {
            answer.reject(std::move(result.error()));
        }
    });
}

} // namespace orvane::desktop
