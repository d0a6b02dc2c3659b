#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::session_store {

// Runs jobs one at a time, in the order they were posted, on a thread of its own, so a command that waits on the
// Secret Service never holds up the caller. Jobs posted before destruction still run: each is bounded by the
// store's deadlines, and a set or clear the page was told about must not be dropped at exit.
class CommandQueue {
public:
    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void post(std::function<void()> job);

private:
    void work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> jobs_;
    std::jthread thread_; // last: starts once the members above exist
};

// The queue the page commands share, for the life of the process.
CommandQueue& command_queue();

} // namespace orvane::session_store
