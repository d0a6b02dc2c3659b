#include "launcher/hand_over.hpp"

#include "base/file_write.hpp"
#include "launcher/descriptor.hpp"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::launcher {
namespace {

constexpr int connect_timeout_ms = 1000;
constexpr int reply_timeout_ms = 5000;

// In a shared folder another user could place a socket under our name and receive the links of a second start.
bool foreign_file(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

void set_timeout(int fd, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// A send or receive time-out: the other end is there but does not keep up.
bool busy(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

bool peer_is_same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

HandOver hand_over(const SocketPlace& place, const std::string& message) {
    const std::string& path = place.path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path || !socket_folder_safe(place, false) || foreign_file(path)) {
        return HandOver::NoRunningCopy;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) {
        return HandOver::NoRunningCopy;
    }
    set_timeout(socket.fd(), SO_SNDTIMEO, connect_timeout_ms);
    set_timeout(socket.fd(), SO_RCVTIMEO, reply_timeout_ms);
    int result = 0;
    do {
        result = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // The file may be ours while another user's process listens behind it (bound in a race, or in a folder
    // others can enter): the arguments carry sign-in codes and links, so nothing goes to a stranger.
    if (result != 0 || !peer_is_same_user(socket.fd())) {
        return HandOver::NoRunningCopy;
    }
    // The connection was taken, so a copy is there: one that does not answer in time is busy or hung, and
    // starting a second one would still be wrong. One that closes the connection without an answer is ending
    // (its listening socket goes with it); the program then decides under its lock, as for a first start.
    if (const int error = base::send_all(socket.fd(), message); error != 0) {
        return busy(error) ? HandOver::Delivered : HandOver::NoRunningCopy;
    }
    char reply = 0;
    ssize_t got = 0;
    while ((got = ::recv(socket.fd(), &reply, 1, 0)) < 0 && errno == EINTR) {
    }
    if (got == 1 || (got < 0 && busy(errno))) {
        return HandOver::Delivered;
    }
    return HandOver::NoRunningCopy;
}

} // namespace orvane::launcher
