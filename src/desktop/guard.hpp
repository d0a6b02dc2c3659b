#pragma once

#include "framework/window.hpp"

#include <expected>
#include <string>

namespace orvane::desktop {

// Admits "spotlight", "splash" and "bridge" while they show a local page; refuses everything else,
// a window whose current address cannot be read included.
std::expected<void, std::string> ensure_local_window(const framework::Window& window);

} // namespace orvane::desktop
