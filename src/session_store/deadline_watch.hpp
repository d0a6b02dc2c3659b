#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

typedef struct _GCancellable GCancellable;

namespace orvane::session_store {

// Cancels the one operation in progress when its deadline passes. GIO's blocking calls honour a GCancellable from
// any thread, so a call that waits on a silent peer returns as soon as its time is up.
class DeadlineWatch {
public:
    DeadlineWatch();
    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    void arm(GCancellable* cancellable, std::chrono::milliseconds limit);
    // Returns whether the deadline passed (and cancelled the operation) since arm().
    bool disarm();

private:
    void watch(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    GCancellable* armed_ = nullptr;
    std::chrono::steady_clock::time_point due_;
    std::uint64_t generation_ = 0;
    bool fired_ = false;
    std::jthread thread_; // last: starts once the members above exist
};

} // namespace orvane::session_store
