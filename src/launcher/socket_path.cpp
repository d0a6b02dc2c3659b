#include "launcher/socket_path.hpp"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::launcher {
namespace {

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

} // namespace

std::string socket_path(std::string_view app_id) {
    std::string folder = environment("XDG_RUNTIME_DIR");
    if (folder.empty() || !is_folder(folder)) {
        folder = temporary_folder();
    }
    folder = without_trailing_slashes(std::move(folder));
    if (folder != "/") {
        folder += '/';
    }
    return folder + std::string(app_id) + "-" + std::to_string(::getuid()) + ".sock";
}

} // namespace orvane::launcher
