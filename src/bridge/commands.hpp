#pragma once

#include "bridge/bridge_config.hpp"
#include "bridge/bridge_manager.hpp"
#include "bridge/bridge_status.hpp"
#include "bridge/event_sink.hpp"

#include <expected>
#include <string>
#include <vector>

namespace orvane::bridge {

// What bridge_start keeps once its arguments pass every check.
struct ValidatedStart {
    std::string base_url;
    std::vector<std::string> allowed_targets;
};

// The checks of bridge_start in their order; the first failure's text is the error.
std::expected<ValidatedStart, std::string> validate_bridge_start(const BridgeHosts& hosts, std::string_view base_url,
                                                                 std::string_view tunnel_id,
                                                                 std::string_view connector_token,
                                                                 const std::vector<std::string>& allowed_targets);

// The caller checks the local-window guard first. `app` must outlive every daemon it starts.
std::expected<BridgeStatus, std::string> bridge_start(EventSink& app, BridgeManager& manager, std::string base_url,
                                                      std::string tunnel_id, std::string connector_token,
                                                      std::vector<std::string> allowed_targets);
std::expected<BridgeStatus, std::string> bridge_start(EventSink& app, BridgeManager& manager,
                                                      const BridgeConfig& config, std::string base_url,
                                                      std::string tunnel_id, std::string connector_token,
                                                      std::vector<std::string> allowed_targets);

BridgeStatus bridge_stop(EventSink& app, BridgeManager& manager);
BridgeStatus bridge_status(BridgeManager& manager);

} // namespace orvane::bridge
