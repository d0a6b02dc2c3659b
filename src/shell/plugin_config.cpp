/*
 * Builds the plugin configuration JSON from the deep-link scheme, the update endpoint on the
 * service host and the updater key, which the #error requires at build time.
 */
#include "shell/plugin_config.hpp"

#include "shell/hosts.hpp"

#ifndef ORVANE_UPDATER_PUBKEY
#error "ORVANE_UPDATER_PUBKEY is not set: configure with the updater layer (src/updater), which defines the key"
#endif

namespace orvane::shell {

std::string updater_endpoint() {
    return service_origin() + "/api/releases/latest?target=windows-x86_64";
}

std::string_view updater_pubkey() {
    // The macro's text is compiled in and returned unchanged.
    return ORVANE_UPDATER_PUBKEY;
}

nlohmann::json plugin_configuration() {
    auto config = nlohmann::json::object();
    config["deep-link"] = {{"desktop", {{"schemes", nlohmann::json::array({std::string(deep_link_scheme)})}}}};
    config["updater"] = {{"endpoints", nlohmann::json::array({updater_endpoint()})},
                         {"pubkey", std::string(updater_pubkey())}};
    return config;
}

} // namespace orvane::shell
