/*
 * Copies a shell window spec into the framework's window config field by field, choosing an
 * external or an app URL by page kind and unpacking the optional packed background colour.
 */
#include "config/window_builder.hpp"

namespace orvane::config {

framework::WindowConfig to_window_config(const shell::WindowSpec& spec) {
    framework::WindowConfig config;
    config.label = spec.label;
    config.url = spec.page_kind == shell::WindowSpec::Page::External ? framework::WebviewUrl::external(spec.page)
                                                                     : framework::WebviewUrl::app(spec.page);
    config.title = spec.title;
    config.inner_size = {spec.width, spec.height};
    // A minimum size is set only when both dimensions are given; a single one is dropped.
    if (spec.min_width && spec.min_height) {
        config.min_inner_size = framework::LogicalSize{*spec.min_width, *spec.min_height};
    }
    config.center = spec.center;
    config.visible = spec.visible;
    config.decorations = spec.decorations;
    config.transparent = spec.transparent;
    config.always_on_top = spec.always_on_top;
    config.skip_taskbar = spec.skip_taskbar;
    config.resizable = spec.resizable;
    // background_rgb packs 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99, with alpha
    // always 255.
    if (spec.background_rgb) {
        const auto rgb = *spec.background_rgb;
        config.background_color =
            framework::Rgba{static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                            static_cast<std::uint8_t>(rgb & 0xFF), 255};
    }
    config.user_agent = spec.user_agent;
    return config;
}

} // namespace orvane::config
