#include "base/file_write.hpp"

#include "base/leftovers.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::base {
namespace {

template <typename Write> int write_loop(std::string_view bytes, Write write) {
    while (!bytes.empty()) {
        const ssize_t n = write(bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // Nothing taken for a non-empty write: the file cannot grow (a full device reports ENOSPC, so rarely seen).
        if (n == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace

int write_all(int fd, std::string_view bytes) {
    return write_loop(bytes, [fd](std::string_view left) { return ::write(fd, left.data(), left.size()); });
}

int send_all(int fd, std::string_view bytes) {
    return write_loop(bytes,
                      [fd](std::string_view left) { return ::send(fd, left.data(), left.size(), MSG_NOSIGNAL); });
}

std::expected<AtomicFile, int> AtomicFile::beside(const std::filesystem::path& target, std::string_view suffix) {
    std::string tmpl =
        (target.parent_path() / ("." + target.filename().string() + std::string(suffix) + "XXXXXX")).string();
    const auto fd = create_held_file(tmpl);
    if (!fd) {
        return std::unexpected(fd.error());
    }
    return AtomicFile(target, tmpl, *fd);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_), committed_(other.committed_) {
    other.fd_ = -1;
    other.committed_ = true;
}

AtomicFile::~AtomicFile() {
    if (!committed_) {
        ::unlink(path_.c_str());
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int AtomicFile::commit(mode_t mode) {
    if (fd_ < 0) {
        return EBADF;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        return errno;
    }
    // The lock stays over the rename, on a second descriptor: the file is never free for a sweep of leftovers.
    const int held = ::dup(fd_);
    const int closed = ::close(fd_);
    fd_ = -1;
    const auto release = [held] {
        if (held >= 0) {
            ::close(held);
        }
    };
    // A failed close can be the first report of a failed write.
    if (closed != 0) {
        const int error = errno;
        release();
        return error;
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        release();
        return error;
    }
    release();
    committed_ = true;
    if (const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace orvane::base
