/*
 * Holds the bridge configuration: the two permitted hosts, from which https origins are derived,
 * and the daemon's pause and HTTP client settings.
 */
#pragma once

#include "bridge/curl_transport.hpp"

#include <chrono>
#include <string>

namespace orvane::bridge {

struct BridgeHosts {
    std::string service_host;
    std::string console_host;

    std::string service_origin() const { return "https://" + service_host; }
    std::string console_origin() const { return "https://" + console_host; }
};

struct DaemonSettings {
    std::chrono::milliseconds pause{2000};
    CurlSettings client;
};

struct BridgeConfig {
    BridgeHosts hosts;
    DaemonSettings daemon;
};

// The hosts this build was configured with.
BridgeHosts compiled_hosts();
BridgeConfig default_bridge_config();

} // namespace orvane::bridge
