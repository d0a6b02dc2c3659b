/*
 * Declares the conversion from shell window settings to framework window configuration.
 */
#pragma once

#include "framework/window_config.hpp"
#include "shell/window_settings.hpp"

namespace orvane::config {

framework::WindowConfig to_window_config(const shell::WindowSettings& settings);

} // namespace orvane::config
