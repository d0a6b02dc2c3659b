#include "framework/services/platform_choice.hpp"

#include <cstdlib>

namespace orvane::framework::services {
namespace {

bool set(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

const char* preferred_platform(const char* qpa_platform, const char* wayland_display, const char* display) {
    if (set(qpa_platform) || !set(wayland_display) || !set(display)) {
        return nullptr;
    }
    return "xcb";
}

void choose_platform() {
    if (const char* platform = preferred_platform(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                                                  std::getenv("DISPLAY"))) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
    }
}

} // namespace orvane::framework::services
