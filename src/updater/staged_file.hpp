#pragma once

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
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    bool append(std::string_view bytes);
    const std::filesystem::path& path() const { return path_; }
    // Flushes to disk, takes the target's permissions and renames over the target.
    std::expected<void, std::string> commit();

private:
    StagedFile(std::filesystem::path target, std::filesystem::path path, int fd)
        : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// The file an update replaces: a symbolic link is followed, so the link stays and its file is swapped.
std::expected<std::filesystem::path, std::string> install_target(const std::filesystem::path& configured);

// The file this process was started from.
std::expected<std::filesystem::path, std::string> running_executable();

} // namespace orvane::updater
