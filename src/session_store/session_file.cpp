#include "session_store/session_file.hpp"

#include "base/file_write.hpp"
#include "base/leftovers.hpp"
#include "base/utf8.hpp"
#include "base/xdg.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::session_store {
namespace {

constexpr const char* unresolved = "Unable to resolve local data directory";

std::string os_error(int err) {
    return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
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

} // namespace

std::expected<std::filesystem::path, std::string> default_data_dir() {
    if (auto data = base::data_home())
        return *data;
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
    // A reader must never see a half-written session.
    auto file = base::AtomicFile::beside(path, "");
    if (!file)
        return std::unexpected(os_error(file.error()));
    if (int err = file->write(bytes); err != 0)
        return std::unexpected(os_error(err));
    if (int err = file->commit(0600); err != 0)
        return std::unexpected(os_error(err));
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

void delete_session_file_durably(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0)
        return;
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void remove_interrupted_writes(const std::filesystem::path& session_file) {
    std::vector<std::string> prefixes;
    for (const auto& file : {session_file, resync_marker_path(session_file)})
        prefixes.push_back("." + file.filename().string());
    // The temporary name of an atomic write: the target's, hidden, and mkostemp's six letters or digits. Each is its
    // own anchor: a write still running holds it locked, so only what a killed write left goes.
    base::remove_leftovers(session_file.parent_path(), [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& prefix : prefixes) {
            if (name.starts_with(prefix) && base::is_temporary_suffix(name.substr(prefix.size())))
                return std::string(name);
        }
        return std::nullopt;
    });
}

bool is_valid_utf8(std::string_view s) {
    return base::is_valid_utf8(s);
}

} // namespace orvane::session_store
