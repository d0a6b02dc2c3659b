/*
 * Translates the shell's window settings into the framework's window configuration, field by
 * field. External pages become external webview URLs and all others app URLs. A minimum size is
 * set only when both dimensions are given. A packed background colour becomes an opaque RGBA
 * value. External windows also get a reload target that passes the shown address and the first
 * page to console_reload_url.
 */
#include "config/window_builder.hpp"

#include "shell/console_url.hpp"

namespace orvane::config {

framework::WindowConfig to_window_config(const shell::WindowSettings& settings) {
    framework::WindowConfig config;
    config.label = settings.label;
    config.url = settings.page_kind == shell::WindowSettings::Page::External
                     ? framework::WebviewUrl::external(settings.page)
                     : framework::WebviewUrl::app(settings.page);
    config.title = settings.title;
    config.inner_size = {settings.width, settings.height};
    // If only one of the two minimum dimensions is given, the window gets no minimum size at all.
    if (settings.min_width && settings.min_height) {
        config.min_inner_size = framework::LogicalSize{*settings.min_width, *settings.min_height};
    }
    config.center = settings.center;
    config.visible = settings.visible;
    config.decorations = settings.decorations;
    config.transparent = settings.transparent;
    config.always_on_top = settings.always_on_top;
    config.skip_taskbar = settings.skip_taskbar;
    config.resizable = settings.resizable;
    if (settings.background_rgb) {
        const auto rgb = *settings.background_rgb;
        // The masks keep the low 24 bits as red, green and blue. For example, 0x336699 gives 0x33,
        // 0x66 and 0x99, with alpha always 255.
        config.background_color =
            framework::Rgba{static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                            static_cast<std::uint8_t>(rgb & 0xFF), 255};
    }
    config.user_agent = settings.user_agent;
    if (settings.page_kind == shell::WindowSettings::Page::External) {
        // The outside pages are the console's: after a renderer end the window goes back to the console page it
        // showed, never to an address the page wandered off to.
        config.reload_target = [first = settings.page](const std::string& shown) {
            return shell::console_reload_url(shown, first);
        };
    }
    return config;
}

} // namespace orvane::config
