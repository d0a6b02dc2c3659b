#include "framework/services/single_instance.hpp"

#include "launcher/hand_over.hpp"
#include "launcher/hand_over_message.hpp"
#include "launcher/socket_path.hpp"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvane::framework::services {
namespace {

constexpr quint32 hand_over_magic = 0x4f52564e; // "ORVN"
constexpr quint8 acknowledged = 1;
// A hand-over is a few arguments; anything far larger is not one of ours.
constexpr qint64 max_message_bytes = 4 * 1024 * 1024;
constexpr int lock_timeout_ms = 5000;

std::string local_path(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// In a shared folder another user could place a socket under our name and receive the links of a second start;
// only a socket of our own is talked to or replaced.
bool foreign_file(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

// The primary's listening socket, made before any application object exists; -1 if it cannot be made.
int bind_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    // Nobody answered on the socket, so a file left there belongs to a copy that crashed or is ending.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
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
    // The file goes while this copy's socket is still open: the socket holds the file's inode, so no file that
    // a later copy binds at the path can have the same identity until then.
    remove_own_socket_file();
    delete notifier_;
    notifier_ = nullptr;
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
}

void SingleInstance::remove_own_socket_file() {
    const FileIdentity own = std::exchange(own_file_, {});
    struct stat info {};
    if (!own.path.empty() && ::lstat(own.path.c_str(), &info) == 0 && info.st_dev == own.device &&
        info.st_ino == own.inode) {
        ::unlink(own.path.c_str());
    }
}

QString SingleInstance::socket_path() const {
    return QFile::decodeName(QByteArray::fromStdString(launcher::socket_path(local_path(app_id_))));
}

bool SingleInstance::acquire(const QStringList& args, const QString& cwd) {
    if (!hand_over_early(args, cwd, QString())) {
        return false;
    }
    listen_as_primary();
    return true;
}

bool SingleInstance::hand_over_early(const QStringList& args, const QString& cwd, const QString& activation_token) {
    const launcher::SocketPlace place = launcher::socket_place(local_path(app_id_));
    if (!launcher::socket_folder_safe(place, true)) {
        qWarning("single instance: %s is not a folder of this user's that only they can enter; running without "
                 "hand-over",
                 place.folder.c_str());
        return true;
    }
    // Serialises two copies started at the same moment from this check until the primary owns the socket;
    // QLockFile takes over a lock left by a dead process.
    QLockFile lock(QFile::decodeName(QByteArray::fromStdString(place.path)) + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Without the lock (an unwritable folder) the check still runs, unserialised.
    (void)lock.tryLock(lock_timeout_ms);
    if (foreign_file(place.path)) {
        qWarning("single instance: %s belongs to someone else; running without hand-over", place.path.c_str());
        return true;
    }
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<std::size_t>(args.size()));
    for (const QString& arg : args) {
        texts.push_back(arg.toStdU16String());
    }
    const std::string message =
        launcher::hand_over_message(texts, cwd.toStdU16String(), activation_token.toStdU16String());
    if (launcher::hand_over(place, message) == launcher::HandOver::Delivered) {
        return false;
    }
    listen_fd_ = bind_socket(place.path);
    struct stat info {};
    if (listen_fd_ < 0) {
        qWarning("single instance: cannot listen on %s: %s; running without hand-over", place.path.c_str(),
                 std::strerror(errno));
    } else if (::lstat(place.path.c_str(), &info) == 0) {
        own_file_ = {place.path, static_cast<unsigned long>(info.st_dev), static_cast<unsigned long>(info.st_ino)};
    }
    return true;
}

// Connections are taken from the socket directly rather than through QLocalServer, which removes the file at its
// path when it closes, even one that a later copy has bound there since.
void SingleInstance::listen_as_primary() {
    if (listen_fd_ < 0 || notifier_ != nullptr) {
        return; // the early check found the place unusable, and has said why
    }
    notifier_ = new QSocketNotifier(static_cast<qintptr>(listen_fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::on_new_connection);
}

void SingleInstance::on_new_connection() {
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        // Only this user's own copies hand over; another user's process never reaches the handler.
        if (!launcher::peer_is_same_user(fd)) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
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
