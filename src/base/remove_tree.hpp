#pragma once

#include <filesystem>

namespace orvane::base {

// Removes the entry `name` of the folder open as `folder_fd`: a folder together with everything below it, any other
// entry (a symbolic link, a file, a socket) by itself. No link is followed at any depth, so nothing outside that
// folder is touched, whatever links inside it point at: each folder is opened relative to its parent with O_NOFOLLOW
// and O_DIRECTORY, and an entry that turns from a folder into a link meanwhile is removed as the link it now is.
// 0 when the entry is gone (or was never there), else the errno of the first failure; what could be removed is.
int remove_tree_at(int folder_fd, const char* name);

// The same for a path. Its folder part is taken as any path is (a link there is the caller's choice of place); its
// last part and everything below are not followed.
int remove_tree(const std::filesystem::path& path);

} // namespace orvane::base
