/*
 * Builds the default configuration from host names fixed at build time and default daemon
 * settings.
 */
#include "bridge/bridge_config.hpp"

namespace orvane::bridge {

BridgeHosts compiled_hosts() {
    return BridgeHosts{ORVANE_SERVICE_HOST, ORVANE_CONSOLE_HOST};
}

BridgeConfig default_bridge_config() {
    return BridgeConfig{compiled_hosts(), DaemonSettings{}};
}

} // namespace orvane::bridge
