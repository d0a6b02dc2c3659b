/*
 * Sends desktop notifications to whichever server owns the freedesktop notification name on the
 * session bus, and passes that server's signals on as Qt signals. Each call fetches the session
 * bus again and builds a Notify message with the argument order the specification fixes. The
 * blocking and asynchronous variants send the same message with the same timeout. The asynchronous
 * ones answer through a QDBusPendingCallWatcher whose parent is this object, so a callback is
 * dropped if the object is destroyed first. ActionInvoked and NotificationClosed are connected
 * once, in the constructor, and the two private slots forward them unchanged.
 */
#include "framework/services/notifications.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QVariantMap>

namespace orvane::framework::services {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
// Applies to every call in this file: a server silent for 5 s turns the call into an error reply
// instead of a wait without end.
constexpr int call_timeout_ms = 5000;

} // namespace

Notifications::Notifications(QString app_name, QObject* parent) : QObject(parent), app_name_(std::move(app_name)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no signal is connected; the object still works, and each later call
    // reports the missing bus by itself.
    if (bus.isConnected()) {
        // Signals of whichever server owns the name, now or later.
        bus.connect(QString(), path, service, QStringLiteral("ActionInvoked"), this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString(), path, service, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }
}

// Blocks the caller on up to two bus-daemon queries. A name owned right now counts as available,
// and so does one the bus can start on demand.
bool Notifications::available() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(service)) {
        return true;
    }
    // A failed query for activatable names gives an invalid reply and so counts as unavailable.
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

// Asks the same two questions as available, as raw calls to the bus daemon. ListActivatableNames
// is sent only when NameHasOwner does not report an owner. done is called once, unless this object
// is destroyed before the answer arrives.
void Notifications::available_async(std::function<void(bool)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    const QString bus_name = QStringLiteral("org.freedesktop.DBus");
    // Asks the bus, then waits for its reply without holding up the event loop.
    const auto ask = [this, bus, bus_name](const QString& method, const QVariantList& arguments,
                                           std::function<void(const QDBusMessage&)> then) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(bus_name, QStringLiteral("/org/freedesktop/DBus"), bus_name, method);
        call.setArguments(arguments);
        // With this object as parent, a pending watcher and its callback die with the object.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, call_timeout_ms), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [then = std::move(then)](QDBusPendingCallWatcher* w) {
                    // deleteLater, not delete, because the watcher is still emitting finished; the
                    // reply is read before the deferred deletion runs.
                    w->deleteLater();
                    then(w->reply());
                });
    };
    // ask is captured by value so the second query can be sent after available_async has returned;
    // done moves on to whichever branch gives the answer.
    ask(QStringLiteral("NameHasOwner"), {service}, [ask, done = std::move(done)](const QDBusMessage& owned) mutable {
        // An error reply, an empty reply or false all fall through to the activatable check, so a
        // failed first query does not by itself mean "unavailable".
        if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty() &&
            owned.arguments().constFirst().toBool()) {
            return done(true);
        }
        ask(QStringLiteral("ListActivatableNames"), {}, [done = std::move(done)](const QDBusMessage& names) {
            done(names.type() == QDBusMessage::ReplyMessage && !names.arguments().isEmpty() &&
                 names.arguments().constFirst().toStringList().contains(service));
        });
    });
}

// Blocks the calling thread until the server answers or the 5 s timeout runs out.
std::expected<quint32, QString> Notifications::notify(const QString& title, const QString& body,
                                                      const QStringList& actions, quint32 replaces) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::unexpected(QStringLiteral("no desktop session bus for notifications"));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The empty QString is the icon, the empty map sends no hints, and -1 leaves expiry to the
    // server; replaces 0 asks for a new notification.
    call << app_name_ << replaces << QString() << title << body << actions << QVariantMap() << qint32(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, call_timeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::unexpected(QStringLiteral("the notification could not be shown: %1").arg(reply.errorMessage()));
    }
    // The first reply argument is the id the server assigned, which can be passed later as
    // replaces or to close.
    return reply.arguments().constFirst().toUInt();
}

// Builds the same message as notify, and done receives what notify would return, but later and on
// this object's thread.
void Notifications::notify_async(const QString& title, const QString& body, const QStringList& actions,
                                 quint32 replaces, std::function<void(std::expected<quint32, QString>)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(std::unexpected(QStringLiteral("no desktop session bus for notifications")));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    call << app_name_ << replaces << QString() << title << body << actions << QVariantMap() << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::unexpected(QStringLiteral("the notification could not be shown: %1").arg(reply.errorMessage())));
            return;
        }
        done(reply.arguments().constFirst().toUInt());
    });
}

// Asynchronous, and the reply is discarded, so an unknown id or a server error is never reported
// here.
void Notifications::close(quint32 id) const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
        call << id;
        bus.asyncCall(call, call_timeout_ms);
    }
}

// The slot takes uint to match the D-Bus signal signature used in the string-based connect.
void Notifications::onActionInvoked(uint id, const QString& action) {
    Q_EMIT actionInvoked(id, action);
}

void Notifications::onClosed(uint id, uint reason) {
    Q_EMIT closed(id, reason);
}

} // namespace orvane::framework::services
