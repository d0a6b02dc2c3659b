/*
 * Implements the anchor scheme. create_held_file makes a temporary file and locks it.
 * remove_leftovers lists a folder, groups the names the caller's AnchorOf claims under their
 * anchor, and deletes a group only when its anchor is missing or can be locked without waiting. A
 * sweep holds the anchor's lock while it deletes, and a creator checks after locking that its file
 * still has a name, so the two cannot both keep the same file.
 */
#include "base/leftovers.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::base {
namespace {

// A few tries only: losing the race needs a sweep to run between two system calls of ours.
constexpr int kCreateTries = 8;

// Only regular files owned by the effective user qualify; links, folders and other users' files
// are left alone.
bool own_regular_file(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Missing: no such entry. Held: another process has the lock. Free: we now hold it. NotOurs: any
// other failure, or not a regular file of ours.
enum class Anchor { Missing, Held, Free, NotOurs };

// Opens the anchor and, when nobody holds it, takes its lock (in `fd`) for the time of the removal, so that work
// starting meanwhile waits and then notices (create_held_file).
Anchor take_anchor(int folder, const std::string& name, int& fd) {
    // O_NOFOLLOW makes a link fail, which counts as NotOurs; O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? Anchor::Missing : Anchor::NotOurs;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !own_regular_file(st)) {
        return Anchor::NotOurs;
    }
    // Non-blocking: EWOULDBLOCK means a live holder; any other error leaves the group unproven and
    // untouched.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Anchor::Held : Anchor::NotOurs;
    }
    return Anchor::Free;
}

bool remove_own_file(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && own_regular_file(st) &&
           ::unlinkat(folder, name.c_str(), 0) == 0;
}

} // namespace

bool is_temporary_suffix(std::string_view text) {
    return text.size() == 6 && std::ranges::all_of(text, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

std::expected<int, int> create_held_file(std::string& path_template) {
    const std::string pattern = path_template;
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        path_template = pattern;
        // mkostemp overwrites the XXXXXX, so the pattern is restored before each try.
        const int fd = ::mkostemp(path_template.data(), O_CLOEXEC);
        if (fd < 0) {
            return std::unexpected(errno);
        }
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(path_template.c_str());
            return std::unexpected(error);
        }
        // A link count of 0 means a sweep unlinked the name between creation and lock. That file
        // is unreachable, so it is closed and a new name is tried; after eight losses the result
        // is EAGAIN.
        if (st.st_nlink > 0) {
            return fd;
        }
        ::close(fd);
    }
    return std::unexpected(EAGAIN);
}

int remove_leftovers(const std::filesystem::path& folder, const AnchorOf& anchor_of) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // An unreadable folder counts as empty.
        return 0;
    }
    std::map<std::string, std::vector<std::string>> groups;
    // closedir closes the descriptor it was given, so the listing uses a copy and fd stays open
    // for openat and unlinkat.
    if (const int listing = ::dup(fd); listing >= 0) {
        if (DIR* dir = ::fdopendir(listing)) {
            while (const dirent* entry = ::readdir(dir)) {
                // The map collects every name sharing an anchor under one key, and iterates groups
                // in name order.
                if (auto anchor = anchor_of(entry->d_name)) {
                    groups[std::move(*anchor)].emplace_back(entry->d_name);
                }
            }
            ::closedir(dir);
        } else {
            ::close(listing);
        }
    }
    int removed = 0;
    for (auto& [anchor, names] : groups) {
        int anchor_fd = -1;
        const Anchor state = take_anchor(fd, anchor, anchor_fd);
        // Held and NotOurs groups are skipped whole.
        if (state == Anchor::Missing || state == Anchor::Free) {
            // The anchor last: while it stands (locked by us), no new work can take its name.
            std::ranges::stable_partition(names, [&](const std::string& name) { return name != anchor; });
            removed += static_cast<int>(
                std::ranges::count_if(names, [&](const auto& name) { return remove_own_file(fd, name); }));
        }
        // Closing drops our lock only after the group is gone.
        if (anchor_fd >= 0) {
            ::close(anchor_fd);
        }
    }
    ::close(fd);
    return removed;
}

} // namespace orvane::base
