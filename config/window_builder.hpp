/*
 * Declares the conversion from a shell window spec to a framework window config.
 */
#pragma once

#include "framework/window_config.hpp"
#include "shell/window_specs.hpp"

namespace orvane::config {

framework::WindowConfig to_window_config(const shell::WindowSpec& spec);

} // namespace orvane::config
