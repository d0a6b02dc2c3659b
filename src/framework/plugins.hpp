#pragma once

#include "framework/shortcut.hpp"

#include <functional>
#include <string>
#include <vector>

namespace orvane::framework {

class AppHandle;

using SecondInstanceHandler = std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
using ShortcutHandler = std::function<void(AppHandle&, const Shortcut&, ShortcutState)>;

// A framework service to register with AppBuilder::plugin(); initialised in registration order.
struct Plugin {
    std::string name;
    SecondInstanceHandler on_second_instance; // "single-instance"
    ShortcutHandler on_shortcut;              // "global-shortcut"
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
