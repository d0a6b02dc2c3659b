#pragma once

#include "framework/app_handle.hpp"
#include "framework/window.hpp"
#include "framework/window_event.hpp"

#include <expected>
#include <functional>
#include <string>

namespace orvane::framework {

using SetupHandler = std::function<std::expected<void, std::string>(AppHandle&)>;
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

} // namespace orvane::framework
