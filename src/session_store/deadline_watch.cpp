/*
 * Runs a watcher thread that cancels the armed GCancellable once its deadline passes; arm() and
 * disarm() bump generation_ and notify, so the thread re-reads the state on every change rather
 * than firing a deadline already left behind.
 */
#include "session_store/deadline_watch.hpp"

#include <gio/gio.h>

namespace orvane::session_store {

DeadlineWatch::DeadlineWatch() : thread_([this](std::stop_token stop) { watch(stop); }) {}

DeadlineWatch::~DeadlineWatch() {
    thread_.request_stop();
    thread_.join();
}

void DeadlineWatch::arm(GCancellable* cancellable, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    armed_ = cancellable;
    due_ = std::chrono::steady_clock::now() + limit;
    fired_ = false;
    ++generation_;
    changed_.notify_all();
}

bool DeadlineWatch::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = nullptr;
    ++generation_;
    changed_.notify_all();
    return fired_;
}

void DeadlineWatch::watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        const auto seen = generation_;
        const auto changed = [&] { return generation_ != seen; };
        if (armed_ == nullptr) {
            changed_.wait(lock, stop, changed);
            continue;
        }
        // A true result means arm() or disarm() ran meanwhile; a stop also loops back, so
        // cancelling happens only on a genuine timeout.
        if (changed_.wait_until(lock, stop, due_, changed) || stop.stop_requested())
            continue;
        g_cancellable_cancel(armed_);
        armed_ = nullptr;
        fired_ = true;
    }
}

} // namespace orvane::session_store
