/*
 * Converts the framework's modifier bits to Qt flags and its shortcuts to the shortcut service's
 * form.
 */
#include "framework/detail/core/shortcut_keys.hpp"

namespace orvane::framework::detail {

// Bits other than the four known ones are ignored.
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

// The error from make_shortcut passes through unchanged.
std::expected<services::Shortcut, QString> to_service_shortcut(const Shortcut& shortcut) {
    return services::make_shortcut(to_qt_modifiers(shortcut.modifiers), QString::fromStdString(shortcut.code));
}

} // namespace orvane::framework::detail
