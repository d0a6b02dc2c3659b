#pragma once

#include "framework/app_handle.hpp"
#include "framework/invoke.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Brings the detached window forward if it exists; otherwise opens a console page (resolved on the console host)
// or, for a local caller only, the embedded Quick Ask or Local Bridge page.
std::expected<void, std::string> open_detached_window(framework::AppHandle& app, const framework::Invoke& call,
                                                      const std::string& label, const std::string& title,
                                                      const std::string& hash_route);

} // namespace orvane::desktop
