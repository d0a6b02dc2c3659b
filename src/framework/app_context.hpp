#pragma once

#include "framework/embedded_assets.hpp"
#include "framework/image.hpp"
#include "framework/json.hpp"
#include "framework/window_config.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::framework {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct PluginConfig {
    std::vector<std::string> deep_link_schemes;
    std::vector<std::string> updater_endpoints;
    std::string updater_pubkey; // Base64 of the minisign public-key file
    Json raw = Json::object();  // the whole per-service configuration object, as configured
};

// The origin of the page that calls a framework command.
struct PageOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::string url; // the page's current URL (set for both kinds)
};

// key ("plugin:window|show"), calling window's label, calling page's origin -> allowed?
using PermissionCheck = std::function<bool(std::string_view key, std::string_view window_label, const PageOrigin&)>;
using UrlScope = std::function<bool(std::string_view url)>;
// The group of windows a label belongs to, as the permission table names them ("" for none). A confined page
// (`confined_group`) acts only on windows of its own window's group.
using WindowGroup = std::function<std::string(std::string_view window_label)>;

struct AppContext {
    Identity identity;
    std::vector<WindowConfig> windows; // created, in order, when the event loop is ready
    std::string csp;                   // policy for the embedded pages, without the script hashes
    PluginConfig plugins;
    EmbeddedAssets assets;
    std::optional<Image> default_window_icon;
    PermissionCheck permission_check;
    UrlScope opener_scope;
    WindowGroup window_group;
    // The window group whose pages are confined whatever their origin: a page there gets at most a remote page's
    // reach, no application command, and its windows show only web pages at their top level, besides what the
    // program itself loads. Empty: pages are confined by their origin alone.
    std::string confined_group;
    // Events only the program emits ("orvane://main-ready", ...): a confined page's emit of one is refused.
    std::vector<std::string> program_events;
    // Ids of the program's own tray icons ("orvane-tray"): no page may make an icon with one, even before the
    // program has made its own.
    std::vector<std::string> program_tray_ids;
};

} // namespace orvane::framework
