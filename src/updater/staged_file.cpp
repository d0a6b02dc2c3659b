/*
 * Writes a replacement executable beside its target through base::AtomicFile and renames it over
 * the target on commit, keeping the target's permission bits. It also clears staging files left by
 * cut-short updates. It resolves which file an update replaces: either a configured path with
 * symbolic links followed, or the running process's own executable.
 */
#include "updater/staged_file.hpp"

#include "base/leftovers.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::updater {
namespace {

constexpr std::string_view kStagingSuffix = ".update-";

std::string cannot_install(const std::filesystem::path& where, int err) {
    return "The update cannot be installed in " + where.string() + " (" + std::strerror(err) + ").";
}

} // namespace

std::expected<StagedFile, std::string> StagedFile::beside(const std::filesystem::path& target) {
    auto file = base::AtomicFile::beside(target, kStagingSuffix);
    if (!file)
        return std::unexpected(cannot_install(target.parent_path(), file.error()));
    return StagedFile(std::move(*file));
}

std::expected<void, std::string> StagedFile::commit() {
    const auto& target = file_.target();
    struct stat st {};
    // The target's permission bits carry over, setuid and sticky included, so e.g. 0750 stays
    // 0750. If the target cannot be stat'ed, 0755 is used.
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    if (const int err = file_.commit(mode); err != 0)
        return std::unexpected(cannot_install(target.parent_path(), err));
    return {};
}

int remove_staged_leftovers(const std::filesystem::path& executable) {
    const auto target = executable.empty() ? running_executable() : install_target(executable);
    // An unresolvable target counts as nothing to clean, not as an error.
    if (!target) {
        return 0;
    }
    // The names AtomicFile::beside gives this target's staging files; each is its own anchor.
    const std::string prefix = "." + target->filename().string() + std::string(kStagingSuffix);
    // E.g. the target /opt/app/orvane gives the prefix .orvane.update-. A name is claimed only
    // when the rest after that prefix passes base::is_temporary_suffix.
    return base::remove_leftovers(target->parent_path(), [&](std::string_view name) -> std::optional<std::string> {
        if (name.starts_with(prefix) && base::is_temporary_suffix(name.substr(prefix.size()))) {
            return std::string(name);
        }
        return std::nullopt;
    });
}

std::expected<std::filesystem::path, std::string> install_target(const std::filesystem::path& configured) {
    std::error_code ec;
    // canonical follows every symbolic link and fails when the file does not exist.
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
