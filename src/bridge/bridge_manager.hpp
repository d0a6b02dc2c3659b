#pragma once

#include "bridge/bridge_status.hpp"
#include "bridge/daemon_task.hpp"
#include "bridge/event_sink.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orvane::bridge {

inline constexpr std::string_view status_event = "bridge://status";

struct BridgeState {
    BridgeStatus status;
    std::unique_ptr<DaemonTask> task;
};

// The bridge's one lock, held only for short sections that never wait on I/O or a timer.
class BridgeLock {
public:
    BridgeLock(std::mutex& mutex, BridgeState& state) : lock_(mutex), state_(&state) {}
    BridgeState* operator->() const { return state_; }
    BridgeState& operator*() const { return *state_; }

private:
    std::unique_lock<std::mutex> lock_;
    BridgeState* state_;
};

// A shared reference to the one mutex around the bridge state; copies refer to the same state.
class BridgeManager {
public:
    BridgeManager();
    BridgeLock lock() const;

private:
    struct Shared {
        std::mutex mutex;
        BridgeState state;
    };
    std::shared_ptr<Shared> shared_;
};

std::uint64_t now_ms();
std::uint64_t ms_since_epoch(std::chrono::system_clock::time_point time);

// Emits a snapshot of the status; call with the lock held. A failed emit is ignored.
void emit_status(EventSink& app, const BridgeStatus& status);

void push_log(const BridgeManager& manager, EventSink& app, std::string_view level, std::string message);

} // namespace orvane::bridge
