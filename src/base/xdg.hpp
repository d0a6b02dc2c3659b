#pragma once

#include <filesystem>
#include <optional>

namespace orvane::base {

// The folder an environment variable names, when it holds an absolute path; the XDG base-directory rules ignore a
// relative one, as if it were unset.
std::optional<std::filesystem::path> absolute_env_dir(const char* variable);

// $HOME when absolute, else the user's entry in the password database.
std::optional<std::filesystem::path> home_dir();

// $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> data_home();

} // namespace orvane::base
