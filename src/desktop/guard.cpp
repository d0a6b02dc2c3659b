/*
 * Admits a command only from the "spotlight", "splash" or "bridge" window while it shows a local
 * page; the label is checked before the origin, so a wrong window gets the window message.
 */
#include "desktop/guard.hpp"

#include "framework/window.hpp"

namespace orvane::desktop {

std::expected<void, std::string> check_local_window(std::string_view label, const framework::PageOrigin& origin) {
    if (label != "spotlight" && label != "splash" && label != "bridge") {
        return std::unexpected(std::string("Command is restricted to local desktop windows"));
    }
    if (origin.kind != framework::PageOrigin::Kind::Local) {
        return std::unexpected(std::string("Command is restricted to local desktop origin"));
    }
    return {};
}

std::expected<void, std::string> ensure_local_window(const framework::Invoke& call) {
    // A call with no window gives an empty label, which the label test refuses.
    return check_local_window(call.window ? call.window->label() : std::string(), call.origin);
}

} // namespace orvane::desktop
