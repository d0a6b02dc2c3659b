/*
 * Deletes a file or a whole folder tree without following symbolic links, working only through
 * descriptors opened relative to each parent. remove_tree opens the parent folder of a path and
 * hands its last name to remove_tree_at. remove_tree_at stats the entry without following links
 * and unlinks anything that is not a folder. A folder is opened with O_NOFOLLOW, its names are
 * listed in full through names_in, each child is removed recursively, and the emptied folder is
 * removed last. Errors do not stop the walk: the first errno met is returned, and ENOENT anywhere
 * counts as already removed.
 */
#include "base/remove_tree.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::base {
namespace {

// The names of a folder, read before any is removed: unlinking while readdir runs may skip entries.
std::vector<std::string> names_in(int fd, int& error) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and `fd` stays open for the caller's unlinkat calls.
    const int listing = ::dup(fd);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        // The failure goes out through `error` with an empty list, so the caller still tries to
        // remove the folder itself.
        error = errno;
        if (listing >= 0) {
            ::close(listing);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    return names;
}

} // namespace

int remove_tree_at(int folder_fd, const char* name) {
    struct stat st {};
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlinkat(folder_fd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
    }
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Replaced by a link or a file since the look above: that entry goes, not what it points at.
        if (errno == ELOOP || errno == ENOTDIR) {
            return ::unlinkat(folder_fd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
        }
        return errno == ENOENT ? 0 : errno;
    }
    int first_error = 0;
    // names_in may set first_error before any child is removed; later child failures then do not
    // replace it.
    for (const auto& child : names_in(fd, first_error)) {
        if (const int error = remove_tree_at(fd, child.c_str()); error != 0 && first_error == 0) {
            first_error = error;
        }
    }
    ::close(fd);
    // Runs after the descriptor is closed; if a child remained, this fails with ENOTEMPTY, which
    // is reported only when no earlier error was.
    if (::unlinkat(folder_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first_error == 0) {
        first_error = errno;
    }
    return first_error;
}

int remove_tree(const std::filesystem::path& path) {
    const auto name = path.filename();
    // A path ending in a slash, ".", or ".." has no last part to remove, so nothing is done and
    // EINVAL is returned.
    if (name.empty() || name == "." || name == "..") {
        return EINVAL;
    }
    const auto parent = path.parent_path();
    // A bare name is removed from the current folder. A missing parent means the entry cannot
    // exist, which counts as success.
    const int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return errno == ENOENT ? 0 : errno;
    }
    const int error = remove_tree_at(folder, name.c_str());
    ::close(folder);
    return error;
}

} // namespace orvane::base
