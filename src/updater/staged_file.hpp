#pragma once

#include "base/file_write.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::updater {

// A new version of `target`, written beside it and swapped in with one rename, so the target is either the old
// file or the whole new one. Removed again unless committed.
class StagedFile {
public:
    static std::expected<StagedFile, std::string> beside(const std::filesystem::path& target);

    bool append(std::string_view bytes) { return file_.write(bytes) == 0; }
    const std::filesystem::path& path() const { return file_.path(); }
    // Flushes to disk, takes the target's permissions and renames over the target.
    std::expected<void, std::string> commit();

private:
    explicit StagedFile(base::AtomicFile file) : file_(std::move(file)) {}
    base::AtomicFile file_;
};

// Removes the staging files that updates of `executable` (empty: the running executable) cut short by the end of
// their process left beside it: only names of the staging pattern, only regular files of this user's, and none an
// update running now holds. Call it once no other copy of the program can be starting an update from there. The
// number removed.
int remove_staged_leftovers(const std::filesystem::path& executable);

// The file an update replaces: a symbolic link is followed, so the link stays and its file is swapped.
std::expected<std::filesystem::path, std::string> install_target(const std::filesystem::path& configured);

// The file this process was started from.
std::expected<std::filesystem::path, std::string> running_executable();

} // namespace orvane::updater
