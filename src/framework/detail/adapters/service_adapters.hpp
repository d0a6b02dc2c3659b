#pragma once

#include "framework/app_handle.hpp"
#include "framework/deep_link.hpp"
#include "framework/shortcut.hpp"
#include "framework/tray.hpp"

#include <expected>
#include <memory>
#include <string>

namespace orvane::framework::services {
class DeepLinkService;
class GlobalShortcuts;
} // namespace orvane::framework::services

namespace orvane::framework::detail {

class Runtime;

std::expected<std::shared_ptr<Tray>, std::string> make_tray(AppHandle app, TrayConfig config);
// With no service (the plugin is not registered), every registration fails.
std::unique_ptr<GlobalShortcuts> make_shortcuts(services::GlobalShortcuts* service);
std::unique_ptr<DeepLink> make_deep_link(Runtime& runtime, services::DeepLinkService* service);

} // namespace orvane::framework::detail
