/*
 * Finds the user's home and data folders as the XDG base-directory rules do: absolute environment
 * values first, then the password database for the home folder.
 */
#include "base/xdg.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace orvane::base {

std::optional<std::filesystem::path> absolute_env_dir(const char* variable) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        return std::filesystem::path(value);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> home_dir() {
    if (auto home = absolute_env_dir("HOME")) {
        return home;
    }
    // Fixed room for the entry's strings; if it is too small, getpwuid_r fails with ERANGE and no
    // home is found.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/') {
        return std::filesystem::path(result->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> data_home() {
    if (auto data = absolute_env_dir("XDG_DATA_HOME")) {
        return data;
    }
    if (auto home = home_dir()) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

} // namespace orvane::base
