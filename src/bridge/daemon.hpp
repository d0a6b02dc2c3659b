#pragma once

#include "bridge/bridge_config.hpp"
#include "bridge/bridge_manager.hpp"
#include "bridge/event_sink.hpp"
#include "bridge/http_transport.hpp"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace orvane::bridge {

// What bridge_start hands the daemon; the token and tunnel id exactly as received.
struct DaemonInputs {
    std::string base;
    std::string connector_token;
    std::string tunnel_id;
    std::vector<std::string> allowed_targets;
};

// Largest poll reply read; a bigger one counts as unreadable, like any other reply without a job.
inline constexpr std::size_t max_poll_reply_bytes = 64 * 1024 * 1024;

// Polls, forwards and reports until stop is requested; returns only then. The sink must outlive the call.
void run_bridge_daemon(EventSink& app, BridgeManager manager, DaemonInputs inputs, HttpTransport& http,
                       std::chrono::milliseconds pause, std::stop_token stop);

// Starts run_bridge_daemon on a thread of its own with the libcurl client.
std::unique_ptr<DaemonTask> spawn_bridge_daemon(EventSink& app, BridgeManager manager, DaemonInputs inputs,
                                                DaemonSettings settings);

} // namespace orvane::bridge
