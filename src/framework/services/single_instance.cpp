#include "framework/services/single_instance.hpp"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::framework::services {
namespace {

constexpr quint32 hand_over_magic = 0x4f52564e; // "ORVN"
constexpr quint8 acknowledged = 1;
constexpr int connect_timeout_ms = 1000;
constexpr int reply_timeout_ms = 5000;
// A hand-over is a few arguments; anything far larger is not one of ours.
constexpr qint64 max_message_bytes = 4 * 1024 * 1024;
constexpr int lock_timeout_ms = 5000;

// In a shared folder (the temporary folder when there is no runtime folder) another user could place a socket
// under our name and receive the links of a second start; only a socket of our own is talked to.
bool foreign_file(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return info.st_uid != ::getuid();
}

QByteArray encode(const QStringList& args, const QString& cwd) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << hand_over_magic << args << cwd;
    QByteArray frame;
    QDataStream framed(&frame, QIODevice::WriteOnly);
    framed << quint32(body.size());
    return frame + body;
}

} // namespace

SingleInstance::SingleInstance(QString app_id, QObject* parent) : QObject(parent), app_id_(std::move(app_id)) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    if (server_ == nullptr) {
        return;
    }
    server_->disconnect(this);
    server_->close();
    delete server_;
    server_ = nullptr;
}

QString SingleInstance::socket_path() const {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(QStringLiteral("%1-%2.sock").arg(app_id_).arg(::getuid()));
}

bool SingleInstance::acquire(const QStringList& args, const QString& cwd) {
    // Serialises two copies started at the same moment; QLockFile takes over a lock left by a dead process.
    QLockFile lock(socket_path() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (a lock file of another user, an unwritable folder) the check still runs, unserialised.
    (void)lock.tryLock(lock_timeout_ms);
    if (foreign_file(socket_path())) {
        qWarning("single instance: %s belongs to someone else; running without hand-over", qPrintable(socket_path()));
        return true;
    }
    if (hand_over(args, cwd)) {
        return false;
    }
    return listen();
}

bool SingleInstance::hand_over(const QStringList& args, const QString& cwd) {
    QLocalSocket socket;
    socket.connectToServer(socket_path());
    if (!socket.waitForConnected(connect_timeout_ms)) {
        return false;
    }
    socket.write(encode(args, cwd));
    socket.flush();
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(reply_timeout_ms)) {
            // The other copy accepted the connection, so it is alive; a missing acknowledgement means it
            // is busy or hung, and starting a second primary would still be wrong.
            return true;
        }
    }
    return true;
}

bool SingleInstance::listen() {
    const QString path = socket_path();
    // Nobody answered on the socket, so a file left there belongs to a copy that crashed.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(path), qPrintable(server_->errorString()));
        return true; // run without hand-over rather than not at all
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::on_new_connection);
    return true;
}

void SingleInstance::on_new_connection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
            if (!guarded) {
                return;
            }
            QLocalSocket* s = guarded.data();
            if (s->bytesAvailable() < 4) {
                return;
            }
            quint32 size = 0;
            {
                QDataStream head(s->peek(4));
                head >> size;
            }
            if (size > max_message_bytes) {
                s->abort();
                return;
            }
            if (s->bytesAvailable() < 4 + qint64(size)) {
                return;
            }
            s->read(4);
            QDataStream in(s->read(size));
            in.setVersion(QDataStream::Qt_6_0);
            quint32 magic = 0;
            QStringList args;
            QString cwd;
            in >> magic >> args >> cwd;
            if (in.status() != QDataStream::Ok || magic != hand_over_magic) {
                s->abort();
                return;
            }
            s->write(QByteArray(1, char(acknowledged)));
            s->flush();
            s->disconnectFromServer();
            emit secondInstance(args, cwd);
        });
    }
}

} // namespace orvane::framework::services
