#include "launcher/socket_path.hpp"

#include "launcher/descriptor.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::launcher {
namespace {

constexpr mode_t private_mode = S_IRWXU;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// As Qt's temporary folder: resolved through links, and the current folder when it does not exist.
std::string temporary_folder() {
    std::string folder = environment("TMPDIR");
    if (folder.empty()) {
        folder = "/tmp";
    }
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) {
        return ".";
    }
    folder = resolved;
    std::free(resolved);
    return folder;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + '/' + name;
}

} // namespace

SocketPlace socket_place(std::string_view app_id) {
    const std::string name = std::string(app_id) + "-" + std::to_string(::getuid());
    std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && is_folder(runtime)) {
        runtime = without_trailing_slashes(std::move(runtime));
        return {runtime, joined(runtime, name + ".sock"), false};
    }
    const std::string folder = joined(without_trailing_slashes(temporary_folder()), name);
    return {folder, joined(folder, name + ".sock"), true};
}

std::string socket_path(std::string_view app_id) {
    return socket_place(app_id).path;
}

bool socket_folder_safe(const SocketPlace& place, bool create) {
    if (!place.private_folder) {
        return true;
    }
    bool made = false;
    if (create) {
        made = ::mkdir(place.folder.c_str(), private_mode) == 0;
        if (!made && errno != EEXIST) {
            return false;
        }
    }
    // Opened without following a link, so what is checked is the folder itself and not what a link points to.
    const Descriptor folder(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.fd() < 0 || ::fstat(folder.fd(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    // The umask may have taken bits from a folder made just now; one found with other bits is not ours to trust.
    if (made && (info.st_mode & 07777) != private_mode) {
        if (::fchmod(folder.fd(), private_mode) != 0 || ::fstat(folder.fd(), &info) != 0) {
            return false;
        }
    }
    return (info.st_mode & 07777) == private_mode;
}

} // namespace orvane::launcher
