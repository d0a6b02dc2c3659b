/*
 * Lets a daemon thread report its end through a mutex-guarded flag, and gives its owner a handle
 * that can ask the thread to stop and let it go without ever joining it.
 */
#include "bridge/daemon_task.hpp"

namespace orvane::bridge {

void TaskCompletion::mark_finished() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finished_changed_.notify_all();
}

bool TaskCompletion::wait_finished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_changed_.wait_for(lock, timeout, [this] { return finished_; });
}

DaemonTask::DaemonTask(std::jthread thread, std::shared_ptr<TaskCompletion> completion)
    : thread_(std::move(thread)), completion_(std::move(completion)) {}

// Detaching stops std::jthread's destructor from requesting a stop and joining, so dropping the
// handle never blocks and the daemon keeps running.
DaemonTask::~DaemonTask() {
    if (thread_.joinable()) {
        thread_.detach();
    }
}

void DaemonTask::abort() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool DaemonTask::wait_finished(std::chrono::milliseconds timeout) {
    return completion_->wait_finished(timeout);
}

} // namespace orvane::bridge
