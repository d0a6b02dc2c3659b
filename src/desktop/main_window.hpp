#pragma once

#include "framework/app_handle.hpp"
#include "framework/invoke.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Shows, unminimizes and focuses "main" and closes "splash"; with no "main", brings "splash" forward.
void show_main_window(framework::AppHandle& app);

// Managed state: whether "main" has finished a page load, so a page that starts listening for
// "orvane://main-ready" after it went out can still learn it. Event-loop thread only.
struct MainLoadState {
    bool finished = false;
};

// For the splash page: true once "main" has finished a page load (successful or not).
std::expected<bool, std::string> main_window_ready(framework::AppHandle& app, const framework::Invoke& call);

enum class Navigation { Assign, Replace };

// Sends "main" to `href` with the navigation script. Before its first load has committed a document, the web
// view still shows its initial empty document, where a script navigation without a user gesture starts nothing;
// the address is then loaded natively instead, replacing the pending load, so the latest request wins.
std::expected<void, std::string> navigate_main(framework::Window& main, const std::string& href, Navigation form);

std::expected<void, std::string> reveal_main_window(framework::AppHandle& app, const framework::Invoke& call);
std::expected<void, std::string> retry_main_window(framework::AppHandle& app, const framework::Invoke& call);
// Returns only when the guard refuses; otherwise the process restarts.
std::expected<void, std::string> relaunch_app(framework::AppHandle& app, const framework::Invoke& call);

} // namespace orvane::desktop
