#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace orvane::base {

// Writes every byte, retrying after a signal. 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes);
// The same over a socket, without SIGPIPE when the peer has gone (EPIPE is returned instead).
int send_all(int fd, std::string_view bytes);

// A new version of `target`, written to a hidden sibling and swapped in with one rename, so a reader sees either the
// old file or the whole new one, never part of it. The sibling is removed again unless committed. Errors are errno
// values; each caller words them its own way.
class AtomicFile {
public:
    // The sibling is named "." + target's name + `suffix` + six random characters, created with mode 0600 and held
    // under an exclusive flock until it is committed or removed (see leftovers.hpp).
    static std::expected<AtomicFile, int> beside(const std::filesystem::path& target, std::string_view suffix);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    ~AtomicFile();

    int write(std::string_view bytes) { return write_all(fd_, bytes); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }
    // Sets `mode`, flushes to disk, renames over the target and flushes the folder.
    int commit(mode_t mode);

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path path, int fd)
        : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace orvane::base
