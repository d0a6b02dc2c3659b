#include "framework/shortcut.hpp"

#include "framework/services/global_shortcuts.hpp"

namespace orvane::framework {

namespace {

Qt::KeyboardModifiers to_qt_modifiers(std::uint32_t modifiers) {
    Qt::KeyboardModifiers out;
    if (modifiers & ModShift) {
        out |= Qt::ShiftModifier;
    }
    if (modifiers & ModControl) {
        out |= Qt::ControlModifier;
    }
    if (modifiers & ModAlt) {
        out |= Qt::AltModifier;
    }
    if (modifiers & ModSuper) {
        out |= Qt::MetaModifier;
    }
    return out;
}

} // namespace

// The id follows the shortcut service's rule, so a fired shortcut compares equal to the one registered.
// An unknown code keeps id 0; registering it then fails.
Shortcut Shortcut::make(std::uint32_t modifiers, std::string code) {
    Shortcut shortcut{modifiers, std::move(code), 0};
    if (const auto id = services::shortcut_id(to_qt_modifiers(modifiers), QString::fromStdString(shortcut.code))) {
        shortcut.id = *id;
    }
    return shortcut;
}

} // namespace orvane::framework
