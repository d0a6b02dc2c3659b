#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvane::shell {

inline constexpr std::string_view deep_link_scheme = "orvane";

// The one update manifest address, on the service host.
std::string updater_endpoint();
// Base64 of the minisign public-key file that every update package must verify against.
std::string_view updater_pubkey();

// {"deep-link": {"desktop": {"schemes": ["orvane"]}}, "updater": {"endpoints": [...], "pubkey": "..."}}
nlohmann::json plugin_configuration();

} // namespace orvane::shell
