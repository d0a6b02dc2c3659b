#include "session_store/session_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::session_store {
namespace {

constexpr const char* unresolved = "Unable to resolve local data directory";

std::string os_error(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

std::optional<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home);
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return std::filesystem::path(result->pw_dir);
    return std::nullopt;
}

// Creates every missing folder of `dir` with mode 0700; folders that exist stay as they are.
std::expected<void, std::string> create_folders(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
            struct stat st {};
            if (::stat(partial.c_str(), &st) != 0)
                return std::unexpected(os_error(errno));
            if (!S_ISDIR(st.st_mode))
                return std::unexpected(os_error(ENOTDIR));
            continue;
        }
        return std::unexpected(os_error(errno));
    }
    return {};
}

// Opens a file of the session folder for reading without following a link or waiting on a FIFO, and accepts only
// a regular file of this user's. -1 otherwise.
int open_own_file(const std::filesystem::path& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void warn(std::ostream* warnings, const std::string& line) {
    if (warnings)
        *warnings << "[orvane-auth-store] WARN: " << line << "\n" << std::flush;
}

// A folder that holds the session must be ours and closed to everybody else. Checked through an open descriptor, so
// the mode is changed on the folder that was examined, whatever its path names meanwhile.
std::expected<void, std::string> secure_folder(const std::filesystem::path& dir, std::ostream* warnings) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(os_error(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return std::unexpected(os_error(err));
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        const std::string text =
            "Session folder " + dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        warn(warnings, text + "; not using it.");
        return std::unexpected(text);
    }
    if ((st.st_mode & 0022) != 0) {
        if (::fchmod(fd, 0700) != 0) {
            const int err = errno;
            ::close(fd);
            const std::string text = "Session folder " + dir.string() + " is writable by other users and its mode " +
                                     "cannot be changed: " + os_error(err);
            warn(warnings, text + "; not using it.");
            return std::unexpected(text);
        }
        warn(warnings, "Session folder " + dir.string() + " was writable by other users; its mode is now 0700.");
    }
    ::close(fd);
    return {};
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace

std::expected<std::filesystem::path, std::string> default_data_dir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg);
    if (auto home = home_dir())
        return *home / ".local" / "share";
    return std::unexpected(std::string(unresolved));
}

std::expected<std::filesystem::path, std::string> session_file_path(const DataDirResolver& data_dir,
                                                                    std::ostream* warnings) {
    auto base = data_dir ? data_dir() : std::expected<std::filesystem::path, std::string>(std::unexpect, unresolved);
    if (!base)
        return std::unexpected(base.error());
    const auto dir = *base / "Veldaro" / "Orvane";
    if (auto created = create_folders(dir); !created)
        return std::unexpected(created.error());
    // The base folder is the user's choice; the two below it are the store's own.
    for (const auto& own : {*base / "Veldaro", dir})
        if (auto safe = secure_folder(own, warnings); !safe)
            return std::unexpected(safe.error());
    return dir / "session.json";
}

std::optional<std::string> read_session_file(const std::filesystem::path& path) {
    struct stat st {};
    int fd = open_own_file(path, st);
    if (fd < 0)
        return std::nullopt;
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > session_file_cap) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buf[65536];
    // The file may grow after fstat: never take in more than the cap.
    while (content.size() <= session_file_cap) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (content.size() > session_file_cap || !is_valid_utf8(content))
        return std::nullopt;
    return content;
}

std::expected<void, std::string> write_session_file(const std::filesystem::path& path, std::string_view bytes) {
    if (bytes.size() > session_file_cap)
        return std::unexpected("Session payload of " + std::to_string(bytes.size()) + " bytes exceeds the " +
                               std::to_string(session_file_cap) + "-byte limit of the session file");
    // A reader must never see a half-written session: write a sibling, flush it, then rename over the old file.
    std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(os_error(errno));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return std::unexpected(os_error(err));
    };
    if (::fchmod(fd, 0600) != 0)
        return fail(errno);
    if (auto written = write_all(fd, bytes); !written) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return std::unexpected(written.error());
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::unexpected(os_error(err));
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::unexpected(os_error(err));
    }
    if (int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::filesystem::path resync_marker_path(const std::filesystem::path& session_file) {
    return session_file.parent_path() / "session.resync";
}

bool own_file_exists(const std::filesystem::path& path) {
    struct stat st {};
    int fd = open_own_file(path, st);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void delete_session_file(const std::filesystem::path& path) {
    // A missing file or a failed deletion is of no consequence to the caller.
    ::unlink(path.c_str());
}

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

} // namespace orvane::session_store
