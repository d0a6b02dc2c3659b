#pragma once

#include "framework/shortcut.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::framework {

class AppHandle;

using SecondInstanceHandler = std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
using ShortcutHandler = std::function<void(AppHandle&, const Shortcut&, ShortcutState)>;

// A framework service to register with AppBuilder::plugin(), as the functions below make it; started in
// registration order. How it sets up its state is the framework's own: the program only names and registers it.
struct Plugin {
    struct Start;
    std::string name;
    std::shared_ptr<const Start> start;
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
