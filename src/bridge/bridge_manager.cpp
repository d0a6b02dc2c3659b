/*
 * Gives shared, locked access to the bridge state and publishes status changes. Each BridgeManager
 * built here owns a fresh Shared block that its copies share, and lock() holds its mutex for as
 * long as the returned BridgeLock lives. push_log appends under the lock, trims the log and emits
 * a snapshot while still holding it.
 */
#include "bridge/bridge_manager.hpp"

namespace orvane::bridge {

BridgeManager::BridgeManager() : shared_(std::make_shared<Shared>()) {}

BridgeLock BridgeManager::lock() const {
    return BridgeLock(shared_->mutex, shared_->state);
}

std::uint64_t ms_since_epoch(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    // Times before the epoch clamp to 0 instead of wrapping in the unsigned result.
    if (since.count() < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint64_t now_ms() {
    return ms_since_epoch(std::chrono::system_clock::now());
}

void emit_status(EventSink& app, const BridgeStatus& status) {
    try {
        app.emit(status_event, to_json(status_snapshot(status)));
    } catch (...) {
        // Nobody listening, or a window going away: the state change stands regardless.
    }
}

void push_log(const BridgeManager& manager, EventSink& app, std::string_view level, std::string message) {
    auto state = manager.lock();
    auto& logs = state->status.logs;
    logs.push_back(BridgeLogEntry{now_ms(), std::string(level), std::move(message)});
    // Keeps only the newest max_log_entries: with 61 entries, the oldest one is erased.
    if (logs.size() > max_log_entries) {
        logs.erase(logs.begin(), logs.end() - static_cast<std::ptrdiff_t>(max_log_entries));
    }
    emit_status(app, state->status);
}

} // namespace orvane::bridge
