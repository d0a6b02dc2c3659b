#pragma once

#include "framework/geometry.hpp"

#include <functional>
#include <optional>
#include <string>

namespace orvane::framework {

class AppHandle;
class Window;

// Where a window's web view starts: an outside address, or a path of the embedded assets
// (with an optional fragment, e.g. "index.html#/spotlight").
struct WebviewUrl {
    enum class Kind { External, App };
    Kind kind = Kind::App;
    std::string value = "index.html";

    static WebviewUrl external(std::string url) { return {Kind::External, std::move(url)}; }
    static WebviewUrl app(std::string path_with_fragment) { return {Kind::App, std::move(path_with_fragment)}; }
};

struct PageLoadEvent {
    enum class Kind { Started, Finished };
    Kind kind = Kind::Started;
    std::string url;
};

using PageLoadHandler = std::function<void(Window&, const PageLoadEvent&)>;

// Where a page whose renderer ended is loaded again, given the address it showed.
using ReloadTarget = std::function<std::string(const std::string& url)>;
// The window's renderer ended too often in a short time: it shows the framework's own page that says the page
// stopped, with a button that loads it again.
using PageStoppedHandler = std::function<void(AppHandle&, Window&)>;

struct WindowConfig {
    std::string label = "main";
    WebviewUrl url;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    bool center = false;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    bool focused = true;
    std::optional<Rgba> background_color;
    std::optional<std::string> user_agent;
    PageLoadHandler on_page_load;
    // Without one, the page is loaded again at the address it showed.
    ReloadTarget reload_target;
    PageStoppedHandler on_page_stopped;
};

} // namespace orvane::framework
