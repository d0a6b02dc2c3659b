#include "config/default_icon.hpp"

#include "default_icon_data.hpp"

namespace orvane::config {

std::optional<framework::Image> load_default_window_icon() {
    constexpr std::uint32_t standard_icon_size = 32;
    auto image = framework::Image::decode(default_icon_png(), standard_icon_size);
    if (!image) {
        // No logger is installed, so the reason goes nowhere; the tray then shows no picture.
        return std::nullopt;
    }
    return *std::move(image);
}

} // namespace orvane::config
