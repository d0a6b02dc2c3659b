#include "updater/install_place.hpp"

#include <array>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace orvane::updater {
namespace {

bool under_system_prefix(const std::string& path) {
    static constexpr std::array<std::string_view, 7> prefixes{"/usr/",   "/bin/",   "/sbin/",  "/lib/",
                                                              "/lib32/", "/lib64/", "/libx32/"};
    if (path.starts_with("/usr/local/")) {
        return false;
    }
    for (const auto prefix : prefixes) {
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool listed_by_package(const std::string& path, const std::filesystem::path& database) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(database, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".list") {
            continue;
        }
        std::ifstream list(it->path());
        for (std::string line; std::getline(list, line);) {
            if (line == path) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool is_from_system_package(const std::filesystem::path& executable, const std::filesystem::path& package_database) {
    const std::string path = executable.lexically_normal().string();
    return under_system_prefix(path) || listed_by_package(path, package_database);
}

bool folder_is_writable(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace orvane::updater
