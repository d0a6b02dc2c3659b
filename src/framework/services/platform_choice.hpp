#pragma once

namespace orvane::framework::services {

// The Qt platform plugin the program asks for, given the environment's QT_QPA_PLATFORM, WAYLAND_DISPLAY and
// DISPLAY (null when unset): "xcb" in a Wayland session that also offers XWayland, since a Wayland client
// cannot place its own windows; nothing when the user chose a platform or there is no XWayland.
const char* preferred_platform(const char* qpa_platform, const char* wayland_display, const char* display);

// Sets QT_QPA_PLATFORM to the preferred platform, if any. Call before the QApplication exists.
void choose_platform();

} // namespace orvane::framework::services
