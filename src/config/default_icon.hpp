#pragma once

#include "framework/image.hpp"

#include <optional>

namespace orvane::config {

// The window and tray icon at the standard icon size, or none when it cannot be decoded.
std::optional<framework::Image> load_default_window_icon();

} // namespace orvane::config
