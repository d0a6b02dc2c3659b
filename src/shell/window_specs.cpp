/*
 * Fills a WindowSpec for each window of the shell: its label, the page to load, its size and its
 * frame flags. App windows load the embedded index.html, some with a route fragment. External
 * windows load a console URL and get the desktop user agent. make_floating is shared by the Quick
 * Ask and floating-assistant specs. The labels are the same strings the permission globs name,
 * which is how a window's pages receive their grants.
 */
#include "shell/window_specs.hpp"

#include "shell/hosts.hpp"
#include "shell/identity.hpp"

namespace orvane::shell {
namespace {

// Quick Ask and the floating assistant float above everything, without frame or taskbar entry.
void make_floating(WindowSpec& spec) {
    // Applied after the size is set: the window becomes fixed-size, centered, frameless,
    // transparent, kept above other windows and absent from the taskbar.
    spec.resizable = false;
    spec.decorations = false;
    spec.transparent = true;
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    spec.center = true;
}

} // namespace

WindowSpec splash_window_spec() {
    WindowSpec spec;
    spec.label = "splash";
    spec.page_kind = WindowSpec::Page::App;
    spec.page = "index.html";
    spec.title = std::string(product_name);
    spec.width = 1380;
    spec.height = 860;
    spec.min_width = 960;
    spec.min_height = 620;
    spec.center = true;
    spec.background_rgb = 0x09090B;
    return spec;
}

WindowSpec main_window_spec() {
    WindowSpec spec;
    spec.label = "main";
    spec.page_kind = WindowSpec::Page::External;
    spec.page = console_start_url();
    spec.title = "Orvane";
    spec.width = 1380;
    spec.height = 860;
    spec.min_width = 960;
    spec.min_height = 620;
    spec.center = true;
    // The main console window starts hidden and needs a later show.
    spec.visible = false;
    spec.user_agent = std::string(desktop_user_agent);
    return spec;
}

WindowSpec spotlight_window_spec() {
    WindowSpec spec;
    spec.label = "spotlight";
    spec.page = "index.html#/spotlight";
    spec.title = "Orvane Quick Ask";
    spec.width = 660;
    spec.height = 148;
    make_floating(spec);
    return spec;
}

std::string moxen_floating_url() {
    // A fixed workspace route with its query flags on the console origin; the floating window
    // always loads exactly this.
    return console_origin() + "/orvane/workspace?app=desktop&voice=1&compact=1&floatingBar=1";
}

WindowSpec moxen_floating_window_spec() {
    WindowSpec spec;
    spec.label = "moxen-floating";
    spec.page_kind = WindowSpec::Page::External;
    spec.page = moxen_floating_url();
    spec.title = "MOXEN";
    spec.width = 428;
    spec.height = 124;
    make_floating(spec);
    spec.user_agent = std::string(desktop_user_agent);
    return spec;
}

WindowSpec bridge_window_spec() {
    WindowSpec spec;
    spec.label = "bridge";
    spec.page = "index.html#/bridge";
    spec.title = "Orvane Local Bridge";
    spec.width = 760;
    spec.height = 620;
    spec.min_width = 560;
    spec.min_height = 460;
    spec.center = true;
    return spec;
}

WindowSpec console_detached_window_spec(std::string label, std::string title, std::string url) {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.page_kind = WindowSpec::Page::External;
    spec.page = std::move(url);
    spec.title = std::move(title);
    spec.width = 1120;
    spec.height = 780;
    spec.min_width = 720;
    spec.min_height = 480;
    spec.user_agent = std::string(desktop_user_agent);
    return spec;
}

// The route goes after "#", so "/spotlight" yields "index.html#/spotlight", the Quick Ask page,
// shown here in an ordinary framed window.
WindowSpec local_detached_window_spec(std::string label, std::string title, const std::string& route) {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.page = "index.html#" + route;
    spec.title = std::move(title);
    spec.width = 1100;
    spec.height = 760;
    spec.min_width = 720;
    spec.min_height = 480;
    return spec;
}

} // namespace orvane::shell
