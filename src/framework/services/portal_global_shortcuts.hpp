#pragma once

#include "framework/services/global_shortcuts.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QVariantMap>
#include <functional>

namespace orvane::framework::services {

// The trigger a shortcut asks the portal for, in the XDG shortcut notation: modifiers CTRL, ALT, SHIFT, LOGO
// and the X keysym name of the key ("CTRL+SHIFT+z", "CTRL+SHIFT+space").
QString portal_trigger(const Shortcut& shortcut);

// The desktop's org.freedesktop.portal.GlobalShortcuts: one session for the life of this object; every
// registration made in one turn of the event loop goes to the portal in one BindShortcuts. The portal may ask
// the user first, so registration succeeds at once and a shortcut the portal refuses is dropped when its
// answer arrives. Activated and Deactivated of the session are reported as press and release.
class PortalGlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT

public:
    explicit PortalGlobalShortcuts(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Whether the bus has a portal that offers the GlobalShortcuts interface (starting it if it is activatable).
    static bool offered(const QDBusConnection& bus);

    std::expected<void, QString> register_shortcut(const Shortcut& shortcut, const QString& description = {}) override;
    void unregister_shortcut(const Shortcut& shortcut) override;
    bool is_registered(const Shortcut& shortcut) const override;

private slots:
    void on_activated(const QDBusMessage& message);
    void on_deactivated(const QDBusMessage& message);

private:
    enum class State { Waiting, Binding, Bound };
    struct Entry {
        Shortcut shortcut;
        QString description;
        State state = State::Waiting;
        bool down = false;
    };
    using ResponseHandler = std::function<void(quint32 code, const QVariantMap& results)>;

    void create_session();
    void schedule_bind();
    void bind();
    void bound(quint32 code, const QVariantMap& results);
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options, ResponseHandler handler);
    void report(const QDBusMessage& message, bool pressed);

    QDBusConnection bus_;
    QString session_; // empty until the portal has created the session
    bool session_failed_ = false;
    bool bind_scheduled_ = false;
    bool binding_ = false;
    quint32 next_token_ = 0;
    QHash<QString, Entry> entries_; // by the id the portal knows the shortcut by
};

} // namespace orvane::framework::services
