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
    auto file = base::AtomicFile::beside(target, ".update-");
    if (!file)
        return std::unexpected(cannot_install(target.parent_path(), file.error()));
    return StagedFile(std::move(*file));
}

std::expected<void, std::string> StagedFile::commit() {
    const auto& target = file_.target();
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    if (const int err = file_.commit(mode); err != 0)
        return std::unexpected(cannot_install(target.parent_path(), err));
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
