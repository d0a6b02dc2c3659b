/*
 * Picks Qt's X11 ("xcb") platform plugin in a Wayland session that has XWayland when no platform
 * has been chosen, and writes it into the environment for Qt to read.
 */
#include "framework/services/platform_choice.hpp"

#include "framework/services/environment_value.hpp"

#include <cstdlib>

namespace orvane::framework::services {

const char* preferred_platform(const char* qpa_platform, const char* wayland_display, const char* display) {
    if (has_value(qpa_platform) || !has_value(wayland_display) || !has_value(display)) {
        return nullptr;
    }
    return "xcb";
}

void choose_platform() {
    // Overwriting is harmless: a platform comes back only when QT_QPA_PLATFORM had no value.
    if (const char* platform = preferred_platform(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                                  std::getenv("DISPLAY"))) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
}

} // namespace orvane::framework::services
