#pragma once

#include "framework/shortcut.hpp"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace orvane::framework {

class AppHandle;

namespace detail {
class Runtime;
}

using SecondInstanceHandler = std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
using ShortcutHandler = std::function<void(AppHandle&, const Shortcut&, ShortcutState)>;

// A framework service to register with AppBuilder::plugin(); started in registration order.
struct Plugin {
    std::string name;
    // Sets up the service's state; false: another copy runs and has taken over.
    std::function<std::expected<bool, std::string>(detail::Runtime&)> start;
};

namespace plugins {

// A second copy hands its arguments and working directory to the running one and exits with code 0.
Plugin single_instance(SecondInstanceHandler handler);
Plugin opener();
Plugin notification();
Plugin dialog();
Plugin deep_link();
Plugin updater();
Plugin global_shortcut(ShortcutHandler handler);

} // namespace plugins

} // namespace orvane::framework
