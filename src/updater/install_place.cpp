/*
 * Decides whether an executable may be replaced in place: it refuses a file that a system package
 * owns, judged by path prefix or by the package database, and checks that the folder permits
 * creating and renaming files.
 */
#include "updater/install_place.hpp"

#include "base/package_owner.hpp"

#include <array>
#include <string_view>
#include <unistd.h>

namespace orvane::updater {
namespace {

bool under_system_prefix(const std::string& path) {
    static constexpr std::array<std::string_view, 7> prefixes{"/usr/",   "/bin/",   "/sbin/",  "/lib/",
                                                              "/lib32/", "/lib64/", "/libx32/"};
    // /usr/local/ is excluded first because it also matches /usr/; e.g. /usr/local/bin/app is not
    // a system path, but /usr/bin/app is.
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

} // namespace

bool is_from_system_package(const std::filesystem::path& executable, const std::filesystem::path& package_database) {
    return under_system_prefix(executable.lexically_normal().string()) ||
           under_system_prefix(base::resolved_path(executable).string()) ||
           base::listed_by_package(executable, package_database);
}

bool folder_is_writable(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace orvane::updater
