#include "framework/shortcut.hpp"

#include "framework/detail/core/shortcut_keys.hpp"

namespace orvane::framework {

// The id follows the shortcut service's rule, so a fired shortcut compares equal to the one registered.
// An unknown code keeps id 0; registering it then fails.
Shortcut Shortcut::make(std::uint32_t modifiers, std::string code) {
    Shortcut shortcut{modifiers, std::move(code), 0};
    if (const auto id =
            services::shortcut_id(detail::to_qt_modifiers(modifiers), QString::fromStdString(shortcut.code))) {
        shortcut.id = *id;
    }
    return shortcut;
}

} // namespace orvane::framework
