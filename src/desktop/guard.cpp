#include "desktop/guard.hpp"

#include "shell/local_origin.hpp"

namespace orvane::desktop {

std::expected<void, std::string> ensure_local_window(const framework::Window& window) {
    if (!shell::is_admitted_window_label(window.label())) {
        return shell::check_local_window(window.label(), std::string());
    }
    return shell::check_local_window(window.label(), window.url());
}

} // namespace orvane::desktop
