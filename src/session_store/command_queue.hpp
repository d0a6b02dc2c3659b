#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::session_store {

using CommandClock = std::chrono::steady_clock;

// A page command is answered within this of its call, however long it waited behind the commands before it.
inline constexpr std::chrono::seconds answer_bound{65};
// Its credential-store work ends this long after its call at the latest (an unlock prompt included); the rest of
// `answer_bound` is for the session file and the answer.
inline constexpr std::chrono::seconds service_budget{60};

// Runs jobs one at a time, in the order they were posted, on a thread of its own, so a command that waits on the
// Secret Service never holds up the caller. Each job is told when its credential-store work must end: `budget`
// after it was posted, not after it started, so time spent behind a slow command counts against the next one's
// bound. Jobs posted before destruction still run: each is bounded by that time, and a set or clear the page was
// told about must not be dropped at exit.
class CommandQueue {
public:
    using Job = std::function<void(CommandClock::time_point until)>;

    explicit CommandQueue(std::chrono::milliseconds budget = service_budget);
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void post(Job job);

private:
    struct Posted {
        Job job;
        CommandClock::time_point until;
    };

    void work(std::stop_token stop);

    const std::chrono::milliseconds budget_;
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<Posted> jobs_;
    std::jthread thread_; // last: starts once the members above exist
};

// The queue the page commands share, for the life of the process.
CommandQueue& command_queue();

} // namespace orvane::session_store
