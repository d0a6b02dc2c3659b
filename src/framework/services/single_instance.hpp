#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

class QSocketNotifier;

namespace orvane::framework::services {

// One running copy per user and application id. The first copy listens on a local socket; a later copy
// connects, hands over its arguments and working directory, waits for the acknowledgement and then exits.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(QString app_id, QObject* parent = nullptr);
    ~SingleInstance() override;

    // true: this copy is the primary one and now listens. false: another copy runs and has received
    // `args` and `cwd`; the caller exits with code 0 before it creates any window.
    bool acquire(const QStringList& args, const QString& cwd);

    // acquire() in two steps, so a second copy can hand over before it builds an application object.
    // hand_over_early() needs no QCoreApplication: false means another copy runs and has received `args`, `cwd`
    // and the launcher's activation token. On true this copy is the primary one and already owns the socket:
    // copies started from now on queue their hand-over there until listen_as_primary() takes the connections.
    bool hand_over_early(const QStringList& args, const QString& cwd, const QString& activation_token);
    void listen_as_primary();

    // The token that lets a window come to the front on desktops that prevent focus stealing
    // (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X11), or empty.
    static QString launcher_activation_token();

    // Stops listening and removes the socket, so that a copy started next becomes the primary one (a restart
    // calls this before it starts the new copy). No secondInstance is emitted afterwards.
    void release();

    // Full path of the socket, as the public executable finds it (launcher/socket_path.hpp).
    QString socket_path() const;

signals:
    void secondInstance(QStringList args, QString cwd, QString activation_token);

private:
    void on_new_connection();
    void remove_own_socket_file();

    // The file this copy bound, so that it never removes one that a later copy bound at the same path.
    struct FileIdentity {
        std::string path; // empty: none
        unsigned long device = 0;
        unsigned long inode = 0;
    };

    QString app_id_;
    int listen_fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    FileIdentity own_file_;
};

} // namespace orvane::framework::services
