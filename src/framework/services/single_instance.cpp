#include "framework/services/single_instance.hpp"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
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

// The public executable (launcher/hand_over_message.cpp) writes this frame without Qt: the two change together,
// and the reader keeps accepting what launchers already installed send.
QByteArray encode(const QStringList& args, const QString& cwd, const QString& activation_token) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << hand_over_magic << args << cwd << activation_token;
    QByteArray frame;
    QDataStream framed(&frame, QIODevice::WriteOnly);
    framed << quint32(body.size());
    return frame + body;
}

void set_timeout(int fd, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool write_all(int fd, const QByteArray& data) {
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t sent = ::send(fd, at, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        at += sent;
        left -= sent;
    }
    return true;
}

// Plain sockets rather than QLocalSocket: this runs before any application object (and its event dispatcher)
// exists, which is what keeps a second start short.
class Connection {
public:
    explicit Connection(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
            return;
        }
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        set_timeout(fd_, SO_SNDTIMEO, connect_timeout_ms);
        set_timeout(fd_, SO_RCVTIMEO, reply_timeout_ms);
        int result = 0;
        do {
            result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (result != 0 && errno == EINTR);
        connected_ = result == 0;
    }
    ~Connection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

private:
    int fd_;
    bool connected_ = false;
};

// The primary's listening socket, made before any application object exists; -1 if it cannot be made.
int bind_socket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Nobody answered on the socket, so a file left there belongs to a copy that crashed.
    ::unlink(name.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString SingleInstance::launcher_activation_token() {
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty()) {
        token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    }
    return token;
}

SingleInstance::SingleInstance(QString app_id, QObject* parent) : QObject(parent), app_id_(std::move(app_id)) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    if (early_socket_ >= 0) {
        ::close(early_socket_);
        early_socket_ = -1;
        QFile::remove(socket_path());
    }
    if (server_ == nullptr) {
        return;
    }
    server_->disconnect(this);
    server_->close();
    delete server_;
    server_ = nullptr;
    // A server made from a socket of our own does not remove its file on close.
    QFile::remove(socket_path());
}

QString SingleInstance::socket_path() const {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) {
        dir = QDir::tempPath();
    }
    return QDir(dir).filePath(QStringLiteral("%1-%2.sock").arg(app_id_).arg(::getuid()));
}

bool SingleInstance::acquire(const QStringList& args, const QString& cwd) {
    if (!hand_over_early(args, cwd, QString())) {
        return false;
    }
    listen_as_primary();
    return true;
}

bool SingleInstance::hand_over_early(const QStringList& args, const QString& cwd, const QString& activation_token) {
    // Serialises two copies started at the same moment from this check until the primary owns the socket;
    // QLockFile takes over a lock left by a dead process.
    QLockFile lock(socket_path() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (a lock file of another user, an unwritable folder) the check still runs, unserialised.
    (void)lock.tryLock(lock_timeout_ms);
    if (foreign_file(socket_path())) {
        qWarning("single instance: %s belongs to someone else; running without hand-over", qPrintable(socket_path()));
        return true;
    }
    if (hand_over(args, cwd, activation_token)) {
        return false;
    }
    early_socket_ = bind_socket(socket_path());
    return true;
}

void SingleInstance::listen_as_primary() {
    if (early_socket_ < 0) {
        if (!foreign_file(socket_path())) {
            (void)listen();
        }
        return;
    }
    server_ = new QLocalServer(this);
    if (!server_->listen(early_socket_)) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socket_path()),
                 qPrintable(server_->errorString()));
        ::close(early_socket_);
    } else {
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::on_new_connection);
    }
    early_socket_ = -1;
}

bool SingleInstance::hand_over(const QStringList& args, const QString& cwd, const QString& activation_token) {
    const Connection connection(socket_path());
    if (!connection.connected()) {
        return false;
    }
    // The other copy accepted the connection, so it is alive: a failed write or a missing acknowledgement means
    // it is busy or hung, and starting a second primary would still be wrong.
    if (write_all(connection.fd(), encode(args, cwd, activation_token))) {
        char reply = 0;
        while (::recv(connection.fd(), &reply, 1, 0) < 0 && errno == EINTR) {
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
            QString activation_token;
            if (!in.atEnd()) {
                in >> activation_token;
                if (in.status() != QDataStream::Ok) {
                    activation_token.clear();
                }
            }
            s->write(QByteArray(1, char(acknowledged)));
            s->flush();
            s->disconnectFromServer();
            emit secondInstance(args, cwd, activation_token);
        });
    }
}

} // namespace orvane::framework::services
