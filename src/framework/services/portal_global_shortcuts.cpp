/*
 * Provides global shortcuts through the XDG desktop portal's GlobalShortcuts interface. The
 * constructor connects the activation signals and asks for a session. Every portal call goes
 * through request, which predicts the Request object path from a handle token and watches its
 * Response before sending, then hands the answer to a one-shot PendingRequest. Shortcuts live in
 * entries_, keyed by a stable id, and move from Waiting to Binding to Bound. schedule_bind folds
 * registrations into one queued bind, and bind sends every entry whenever any is waiting. bound
 * keeps what the portal granted, drops what it refused, and then binds again for anything
 * registered meanwhile.
 */
#include "framework/services/portal_global_shortcuts.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSet>
#include <QStringList>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace orvane::framework::services {
namespace {

const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcuts_interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString request_interface = QStringLiteral("org.freedesktop.portal.Request");
const QString session_interface = QStringLiteral("org.freedesktop.portal.Session");
constexpr int version_timeout_ms = 5000;
// Portal response codes are 0 for success, 1 for cancelled by the user and 2 for other; this one
// is used when the call itself fails.
constexpr quint32 response_other_error = 2;

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals a shortcut as the (sa{sv}) structure. Both operators take effect only after the
// qDBusRegisterMetaType calls in the constructor.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

struct ModifierName {
    Qt::KeyboardModifier modifier;
    const char* trigger;
    const char* id;
};

// Table order fixes the order of modifiers in both ids and triggers, whatever order the user
// pressed them in.
constexpr std::array<ModifierName, 4> modifier_names = {{
    {Qt::ControlModifier, "CTRL", "ctrl"},
    {Qt::AltModifier, "ALT", "alt"},
    {Qt::ShiftModifier, "SHIFT", "shift"},
    {Qt::MetaModifier, "LOGO", "logo"},
}};

// Stable across runs, so a desktop that remembers the user's choice finds it again.
QString portal_id(const Shortcut& shortcut) {
    // Control plus Shift with code "c" gives "ctrl-shift-c". Any modifier outside the four in the
    // table is left out of the id.
    QStringList parts;
    for (const auto& name : modifier_names) {
        if (shortcut.modifiers & name.modifier) {
            parts.append(QLatin1String(name.id));
        }
    }
    parts.append(shortcut.code);
    return parts.join(QLatin1Char('-'));
}

// The handle may arrive as an object path or as plain text; both yield the path text that
// create_session stores and report compares.
QString session_path(const QVariant& handle) {
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return handle.value<QDBusObjectPath>().path();
    }
    return handle.toString(); // the portal documents it as a string
}

} // namespace
} // namespace orvane::framework::services

// Lets QVariant hold PortalShortcut, which sending lists in BindShortcuts and qdbus_cast in bound
// both need.
Q_DECLARE_METATYPE(orvane::framework::services::PortalShortcut)

namespace orvane::framework::services {
namespace {

// One portal request: its Response signal is watched from before the call is made, at the path the portal
// will use, so that an answer given at once is not missed.
class PendingRequest final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(quint32, const QVariantMap&)>;

    // The parent is the PortalGlobalShortcuts, so an outstanding request is deleted with it and
    // its handler never runs.
    PendingRequest(QDBusConnection bus, Handler handler, QObject* parent)
        : QObject(parent), bus_(std::move(bus)), handler_(std::move(handler)) {}

    // May be called twice, for the predicted path and for the path the call returns. Only
    // successful connections are recorded, so response disconnects exactly those.
    void listen(const QString& path) {
        if (bus_.connect(portal_service, path, request_interface, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)))) {
            paths_.append(path);
        }
    }

    bool listens_to(const QString& path) const { return paths_.contains(path); }

public slots:
    // done_ makes this one-shot: a Response on both paths, or a call error arriving after an
    // answer, still runs the handler only once.
    void response(uint code, const QVariantMap& results) {
        if (done_) {
            return;
        }
        done_ = true;
        for (const QString& path : paths_) {
            bus_.disconnect(portal_service, path, request_interface, QStringLiteral("Response"), this,
                            SLOT(response(uint, QVariantMap)));
        }
        // Deletion is deferred, so handler_ and bus_ stay valid while the handler runs and can
        // issue new requests.
        deleteLater();
        handler_(code, results);
    }

private:
    QDBusConnection bus_;
    Handler handler_;
    QStringList paths_;
    bool done_ = false;
};

} // namespace

// Returns an empty text when the code has no keysym or xkb cannot name it. Control plus Shift with
// the space key gives "CTRL+SHIFT+space".
QString portal_trigger(const Shortcut& shortcut) {
    QStringList parts;
    for (const auto& name : modifier_names) {
        if (shortcut.modifiers & name.modifier) {
            parts.append(QLatin1String(name.trigger));
        }
    }
    const auto keysym = keysym_for_code(shortcut.code);
    if (!keysym) {
        return {};
    }
    std::array<char, 64> key{};
    // xkb_keysym_get_name returns -1 for a keysym it cannot name; 0 would leave nothing to append.
    if (xkb_keysym_get_name(*keysym, key.data(), key.size()) <= 0) {
        return {};
    }
    parts.append(QString::fromLatin1(key.data()));
    return parts.join(QLatin1Char('+'));
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : GlobalShortcuts(parent), bus_(std::move(bus)) {
    // Registered before any call is made, so the shortcut lists can be marshalled in bind and
    // unmarshalled in bound.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Whole messages: the options argument differs between desktops, and only the first two arguments matter.
    bus_.connect(portal_service, portal_path, shortcuts_interface, QStringLiteral("Activated"), this,
                 SLOT(on_activated(QDBusMessage)));
    bus_.connect(portal_service, portal_path, shortcuts_interface, QStringLiteral("Deactivated"), this,
                 SLOT(on_deactivated(QDBusMessage)));
    // Signals arriving before the session exists are ignored by report, because session_ is still
    // empty.
    create_session();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    if (!session_.isEmpty()) {
        // A plain send with no reply awaited, since the object is going away.
        bus_.send(QDBusMessage::createMethodCall(portal_service, session_, session_interface, QStringLiteral("Close")));
    }
}

// Blocks the caller. The Properties Get call also starts an activatable portal. A portal lacking
// the interface answers with an error, which gives false.
bool PortalGlobalShortcuts::offered(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    QDBusConnectionInterface* names = bus.interface();
    if (!names->isServiceRegistered(portal_service)) {
        const QDBusReply<QStringList> activatable = names->activatableServiceNames();
        if (!activatable.isValid() || !activatable.value().contains(portal_service)) {
            return false;
        }
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        portal_service, portal_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shortcuts_interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, version_timeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    // Get wraps the value in a QDBusVariant; unwrapping it twice reaches the version number, and
    // version 0 or a non-number counts as not offered.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt() >= 1;
}

// Succeeds before the portal has answered; refusal shows up later as the entry disappearing, which
// is_registered then reports.
std::expected<void, QString> PortalGlobalShortcuts::register_shortcut(const Shortcut& shortcut,
                                                                      const QString& description) {
    if (auto valid = validate_shortcut(shortcut); !valid) {
        return valid;
    }
    // After a failed session every registration is refused, because nothing would ever bind it.
    if (session_failed_) {
        return std::unexpected(QStringLiteral("the desktop gave no shortcut session"));
    }
    const QString id = portal_id(shortcut);
    // The check is by id, so two shortcuts with the same modifiers and code collide.
    if (entries_.contains(id)) {
        return std::unexpected(QStringLiteral("shortcut \"%1\" is already registered").arg(shortcut.code));
    }
    // An empty description becomes the trigger text, for example "CTRL+SHIFT+z", which is itself
    // empty when the key has no keysym name.
    entries_.insert(id, Entry{shortcut, description.isEmpty() ? portal_trigger(shortcut) : description});
    schedule_bind();
    return {};
}

void PortalGlobalShortcuts::unregister_shortcut(const Shortcut& shortcut) {
    // The portal has no call to unbind; the shortcut is forgotten here, so its activations do nothing.
    entries_.remove(portal_id(shortcut));
}

// The stored value is compared too, because portal_id ignores modifiers outside the table, so a
// match on the id alone may be a different shortcut.
bool PortalGlobalShortcuts::is_registered(const Shortcut& shortcut) const {
    const auto it = entries_.constFind(portal_id(shortcut));
    return it != entries_.constEnd() && it->shortcut == shortcut;
}

void PortalGlobalShortcuts::create_session() {
    const QVariantMap options{
        {QStringLiteral("session_handle_token"),
         QStringLiteral("orvane%1_%2").arg(QCoreApplication::applicationPid()).arg(++next_token_)}};
    request(QStringLiteral("CreateSession"), {}, options, [this](quint32 code, const QVariantMap& results) {
        // A nonzero code or a missing handle leaves session_ empty, which fails the session for
        // good: pending entries are dropped and later registrations refused.
        session_ = code == 0 ? session_path(results.value(QStringLiteral("session_handle"))) : QString();
        if (session_.isEmpty()) {
            session_failed_ = true;
            entries_.clear();
            return;
        }
        // Registrations made while the session was pending are sent now.
        schedule_bind();
    });
}

// Several register_shortcut calls in one turn of the event loop lead to a single queued bind.
void PortalGlobalShortcuts::schedule_bind() {
    if (bind_scheduled_) {
        return;
    }
    bind_scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before bind runs, so a registration made while binding can schedule again.
            bind_scheduled_ = false;
            bind();
        },
        Qt::QueuedConnection);
}

void PortalGlobalShortcuts::bind() {
    // Before the session exists, or while a bind is answered, the next step calls this again.
    if (session_.isEmpty() || binding_) {
        return;
    }
    QList<PortalShortcut> shortcuts;
    // When every entry is already Binding or Bound there is nothing new, and no call is made.
    bool waiting = false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        waiting = waiting || it->state == State::Waiting;
        if (it->state == State::Waiting) {
            it->state = State::Binding;
        }
        // Every shortcut of the session goes along: a desktop may take a bind as the session's whole set.
        shortcuts.append({it.key(),
                          {{QStringLiteral("description"), it->description},
                           {QStringLiteral("preferred_trigger"), portal_trigger(it->shortcut)}}});
    }
    if (!waiting) {
        return;
    }
    // Blocks a second BindShortcuts until bound clears it; entries added meanwhile stay Waiting
    // and go out in the next bind, which bound starts.
    binding_ = true;
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {},
            [this](quint32 code, const QVariantMap& results) { bound(code, results); });
}

// If a and b are binding and the answer is code 0 with only a listed, a becomes Bound and b is
// erased. A nonzero code erases both, and code 0 with no list keeps both. Bound entries are never
// touched, even though they were sent again.
void PortalGlobalShortcuts::bound(quint32 code, const QVariantMap& results) {
    binding_ = false;
    const bool listed = results.contains(QStringLiteral("shortcuts"));
    QSet<QString> granted;
    if (code == 0 && listed) {
        for (const auto& shortcut : qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")))) {
            granted.insert(shortcut.id);
        }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->state != State::Binding) {
            ++it;
        } else if (code == 0 && (!listed || granted.contains(it.key()))) {
            it->state = State::Bound;
            ++it;
        } else {
            it = entries_.erase(it);
        }
    }
    // Sends any entries that became Waiting while this answer was awaited.
    bind();
}

void PortalGlobalShortcuts::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                    ResponseHandler handler) {
    const QString token = QStringLiteral("orvane%1_%2").arg(QCoreApplication::applicationPid()).arg(++next_token_);
    options.insert(QStringLiteral("handle_token"), token);
    // A unique name ":1.42" becomes "1_42", giving the path ".../request/1_42/orvane<pid>_<n>"
    // that the portal builds from the handle token.
    const QString sender = bus_.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = portal_path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;

    // Listening starts before the call is sent, so a Response sent at once still finds a receiver.
    auto* pending = new PendingRequest(bus_, std::move(handler), this);
    pending->listen(expected);
    QDBusMessage call = QDBusMessage::createMethodCall(portal_service, portal_path, shortcuts_interface, method);
    arguments.append(options);
    call.setArguments(arguments);
    // The watcher belongs to pending, and the connection uses pending as context, so both end with
    // the request.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), pending);
    connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isError()) {
            // The handler receives code 2 with empty results, unless a Response already arrived
            // first.
            pending->response(response_other_error, {});
        } else if (!pending->listens_to(reply.value().path())) {
            pending->listen(reply.value().path()); // a portal older than the handle_token convention
        }
    });
}

void PortalGlobalShortcuts::on_activated(const QDBusMessage& message) {
    report(message, true);
}

void PortalGlobalShortcuts::on_deactivated(const QDBusMessage& message) {
    report(message, false);
}

void PortalGlobalShortcuts::report(const QDBusMessage& message, bool pressed) {
    const QList<QVariant> arguments = message.arguments();
    // Ignores signals that come before a session exists, that carry fewer than two arguments, or
    // that belong to another session.
    if (session_.isEmpty() || arguments.size() < 2 || session_path(arguments.at(0)) != session_) {
        return;
    }
    const QString id = arguments.at(1).toString();
    const auto it = entries_.find(id);
    // An unknown id, from an unregistered or dropped shortcut, is ignored, and so is a repeat of
    // the current state, so two Activated in a row give one press.
    if (it == entries_.end() || it->down == pressed) {
        return;
    }
    it->down = pressed;
    // Copied before emitting, because a slot may unregister the shortcut and erase the entry the
    // iterator points to.
    const Shortcut shortcut = it->shortcut;
    emit triggered(shortcut, pressed);
}

} // namespace orvane::framework::services

#include "portal_global_shortcuts.moc"
