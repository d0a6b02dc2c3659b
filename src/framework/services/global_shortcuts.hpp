#pragma once

#include "framework/services/shortcut_ids.hpp"

#include <QObject>
#include <QString>
#include <expected>
#include <memory>

namespace orvane::framework::services {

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
