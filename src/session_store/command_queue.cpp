#include "session_store/command_queue.hpp"

namespace orvane::session_store {

CommandQueue::CommandQueue(std::chrono::milliseconds budget)
    : budget_(budget), thread_([this](std::stop_token stop) { work(stop); }) {}

CommandQueue::~CommandQueue() {
    thread_.request_stop();
    thread_.join();
}

void CommandQueue::post(Job job) {
    // The clock starts at the call: the page waits from here, whatever runs before this job.
    const auto until = CommandClock::now() + budget_;
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), until});
    ready_.notify_one();
}

void CommandQueue::work(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
        if (jobs_.empty())
            return; // stop requested and nothing left
        auto posted = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        posted.job(posted.until);
        lock.lock();
    }
}

CommandQueue& command_queue() {
    static CommandQueue queue;
    return queue;
}

} // namespace orvane::session_store
