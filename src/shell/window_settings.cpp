/*
 * Declares the settings of each window the shell opens: its label, the page it loads, its size
 * limits and its frame flags. Pages are either embedded app assets with a route fragment or
 * external console URLs, and each external window also carries the desktop user agent.
 * make_floating gives Quick Ask and the floating assistant the same frameless, always-on-top look.
 * The labels match the window globs in permissions.cpp, so the label chosen decides which grants
 * the window's pages get.
 */
#include "shell/window_settings.hpp"

#include "shell/hosts.hpp"
#include "shell/identity.hpp"

namespace orvane::shell {
namespace {

// Quick Ask and the floating assistant float above everything, without frame or taskbar entry.
void make_floating(WindowSettings& settings) {
    // Called after the size is set; it locks that size by turning resizing off, and it also
    // centers the window.
    settings.resizable = false;
    settings.decorations = false;
    settings.transparent = true;
    settings.always_on_top = true;
    settings.skip_taskbar = true;
    settings.center = true;
}

} // namespace

WindowSettings splash_window_settings() {
    WindowSettings settings;
    settings.label = "splash";
    settings.page_kind = WindowSettings::Page::App;
    settings.page = "index.html";
    settings.title = std::string(product_name);
    settings.width = 1380;
    settings.height = 860;
    settings.min_width = 960;
    settings.min_height = 620;
    settings.center = true;
    settings.background_rgb = 0x09090B;
    return settings;
}

WindowSettings main_window_settings() {
    WindowSettings settings;
    settings.label = "main";
    settings.page_kind = WindowSettings::Page::External;
    settings.page = console_start_url();
    settings.title = "Orvane";
    settings.width = 1380;
    settings.height = 860;
    settings.min_width = 960;
    settings.min_height = 620;
    settings.center = true;
    // Created hidden: the window stays off screen until a later call shows it.
    settings.visible = false;
    settings.user_agent = std::string(desktop_user_agent);
    return settings;
}

WindowSettings spotlight_window_settings() {
    WindowSettings settings;
    settings.label = "spotlight";
    // page_kind keeps its App default, so this is the embedded asset opened at its "/spotlight"
    // route.
    settings.page = "index.html#/spotlight";
    settings.title = "Orvane Quick Ask";
    settings.width = 660;
    settings.height = 148;
    make_floating(settings);
    return settings;
}

std::string moxen_floating_url() {
    return console_origin() + "/orvane/workspace?app=desktop&voice=1&compact=1&floatingBar=1";
}

WindowSettings moxen_floating_window_settings() {
    WindowSettings settings;
    settings.label = "moxen-floating";
    settings.page_kind = WindowSettings::Page::External;
    settings.page = moxen_floating_url();
    settings.title = "MOXEN";
    settings.width = 428;
    settings.height = 124;
    make_floating(settings);
    // Set only on external pages; the app-page windows leave user_agent empty.
    settings.user_agent = std::string(desktop_user_agent);
    return settings;
}

WindowSettings bridge_window_settings() {
    WindowSettings settings;
    settings.label = "bridge";
    settings.page = "index.html#/bridge";
    settings.title = "Orvane Local Bridge";
    settings.width = 760;
    settings.height = 620;
    settings.min_width = 560;
    settings.min_height = 460;
    settings.center = true;
    return settings;
}

// The URL is used as given, and unlike main this window is not centered.
WindowSettings console_detached_window_settings(std::string label, std::string title, std::string url) {
    WindowSettings settings;
    settings.label = std::move(label);
    settings.page_kind = WindowSettings::Page::External;
    settings.page = std::move(url);
    settings.title = std::move(title);
    settings.width = 1120;
    settings.height = 780;
    settings.min_width = 720;
    settings.min_height = 480;
    settings.user_agent = std::string(desktop_user_agent);
    return settings;
}

WindowSettings local_detached_window_settings(std::string label, std::string title, const std::string& route) {
    WindowSettings settings;
    settings.label = std::move(label);
    // Example: route "/bridge" gives "index.html#/bridge", the same page that
    // bridge_window_settings loads.
    settings.page = "index.html#" + route;
    settings.title = std::move(title);
    settings.width = 1100;
    settings.height = 760;
    settings.min_width = 720;
    settings.min_height = 480;
    return settings;
}

} // namespace orvane::shell
