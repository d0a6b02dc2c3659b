#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>

namespace orvane::framework::services {

// Desktop notifications over org.freedesktop.Notifications on the session bus.
class Notifications final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notifications)

public:
    explicit Notifications(QString app_name, QObject* parent = nullptr);

    // Whether a notification server owns (or can be started for) the well-known name.
    bool available() const;
    // As `available`, without waiting on the bus: `done` gets the answer later on this object's thread.
    void available_async(std::function<void(bool)> done);

    // The server's notification id, or a text saying why nothing was shown. `actions` alternates action keys and
    // their labels; `replaces` is an id the server gave earlier, to be updated in place (0: a new notification).
    std::expected<quint32, QString> notify(const QString& title, const QString& body, const QStringList& actions = {},
                                           quint32 replaces = 0) const;

    // As `notify`, without waiting: `done` gets the answer later on this object's thread.
    void notify_async(const QString& title, const QString& body, const QStringList& actions, quint32 replaces,
                      std::function<void(std::expected<quint32, QString>)> done);

    // Asks the server to take a notification down; it answers with `closed` when it has.
    void close(quint32 id) const;

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString& action);
    void closed(quint32 id, quint32 reason);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QString app_name_;
};

} // namespace orvane::framework::services
