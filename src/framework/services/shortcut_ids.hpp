#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>
#include <expected>
#include <optional>

namespace orvane::framework::services {

// A global key combination. `code` is a W3C UI Events physical key code ("KeyZ", "Space", "F5", ...).
//
// `id` rule: bits 0..15 hold the X keysym that the code names on a US layout (KeyZ -> 0x007a, Space -> 0x0020,
// F5 -> 0xffc2), bits 16..19 the modifiers (Shift 0x1, Control 0x2, Alt 0x4, Meta 0x8). Equal modifiers
// and code always give the same id; make_shortcut fills it in.
struct Shortcut {
    Qt::KeyboardModifiers modifiers;
    QString code;
    quint32 id = 0;

    bool operator==(const Shortcut& other) const = default;
};

// The id of the rule above, or nothing when the code is unknown or a modifier outside Shift, Control,
// Alt and Meta is set.
std::optional<quint32> shortcut_id(Qt::KeyboardModifiers modifiers, const QString& code);
std::expected<Shortcut, QString> make_shortcut(Qt::KeyboardModifiers modifiers, const QString& code);
// Fails when the code or modifiers are not supported or the id does not follow the rule above.
std::expected<void, QString> validate_shortcut(const Shortcut& shortcut);

// X keysym (US layout) for a W3C code, or nothing when the code is not supported.
std::optional<quint32> keysym_for_code(const QString& code);

} // namespace orvane::framework::services

Q_DECLARE_METATYPE(orvane::framework::services::Shortcut)
