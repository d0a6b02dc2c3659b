#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane::bridge {

// Set by a daemon thread as its very last action.
class TaskCompletion {
public:
    void mark_finished();
    bool wait_finished(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
};

// Handle of one running daemon. Aborting asks the thread to stop at its next wait and lets it go: the caller may be
// the event-loop thread, which must never wait for a request in flight. Dropping the handle without abort leaves
// the daemon running on its own.
class DaemonTask {
public:
    DaemonTask(std::jthread thread, std::shared_ptr<TaskCompletion> completion);
    DaemonTask(const DaemonTask&) = delete;
    DaemonTask& operator=(const DaemonTask&) = delete;
    ~DaemonTask();

    void abort();
    // For shutdown paths and tools that may block: true once the daemon thread has ended.
    bool wait_finished(std::chrono::milliseconds timeout);
    // Outlives the handle, so whoever aborts can still learn when the thread is gone.
    std::shared_ptr<TaskCompletion> completion() const { return completion_; }

private:
    std::jthread thread_;
    std::shared_ptr<TaskCompletion> completion_;
};

} // namespace orvane::bridge
