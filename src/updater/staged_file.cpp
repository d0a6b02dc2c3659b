#include "updater/staged_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::updater {
namespace {

std::string cannot_install(const std::filesystem::path& where, int err) {
    return "The update cannot be installed in " + where.string() + " (" + std::strerror(err) + ").";
}

} // namespace

std::expected<StagedFile, std::string> StagedFile::beside(const std::filesystem::path& target) {
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(cannot_install(target.parent_path(), errno));
    return StagedFile(target, tmpl, fd);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_), committed_(other.committed_) {
    other.fd_ = -1;
    other.committed_ = true;
}

StagedFile::~StagedFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_)
        ::unlink(path_.c_str());
}

bool StagedFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::expected<void, std::string> StagedFile::commit() {
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
        return std::unexpected(cannot_install(target_.parent_path(), errno));
    ::close(fd_);
    fd_ = -1;
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        return std::unexpected(cannot_install(target_.parent_path(), errno));
    committed_ = true;
    if (const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<std::filesystem::path, std::string> install_target(const std::filesystem::path& configured) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(configured, ec);
    if (ec)
        return std::unexpected("The program's own file cannot be found (" + ec.message() + ").");
    return resolved;
}

std::expected<std::filesystem::path, std::string> running_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::unexpected("The program's own file cannot be found (" + ec.message() + ").");
    // After an earlier replacement without a restart the kernel marks the old file as deleted.
    constexpr std::string_view deleted = " (deleted)";
    if (auto s = path.string(); s.ends_with(deleted))
        path = s.substr(0, s.size() - deleted.size());
    return path;
}

} // namespace orvane::updater
