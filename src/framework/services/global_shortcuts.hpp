#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <cstdint>
#include <expected>
#include <memory>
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

// Where system-wide shortcuts come from. `triggered` reports a press and, where the source tells it, the
// release of a registered combination, on the thread that owns the object.
class GlobalShortcuts : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalShortcuts)

public:
    using QObject::QObject;

    // `description` says what the shortcut does, for desktops that ask the user to confirm it. A failure means
    // the shortcut will never fire; a backend that learns of a refusal only later drops the shortcut then.
    virtual std::expected<void, QString> register_shortcut(const Shortcut& shortcut,
                                                           const QString& description = {}) = 0;
    virtual void unregister_shortcut(const Shortcut& shortcut) = 0;
    virtual bool is_registered(const Shortcut& shortcut) const = 0;

signals:
    void triggered(orvane::framework::services::Shortcut shortcut, bool pressed);
};

// The desktop's GlobalShortcuts portal when the session bus offers one, key grabs on the X root window otherwise.
std::unique_ptr<GlobalShortcuts> make_global_shortcuts(QObject* parent = nullptr);

} // namespace orvane::framework::services

Q_DECLARE_METATYPE(orvane::framework::services::Shortcut)
