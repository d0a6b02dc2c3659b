#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::base {

// The path with every link and "." or ".." resolved; the lexically normal path when it cannot be resolved (a file
// that is gone).
std::filesystem::path resolved_path(const std::filesystem::path& path);

// Whether a package owns `file`: a file list of the package database (dpkg's "<package>.list" files in `database`)
// names it. Paths are compared once resolved, so a list naming /bin/x owns /usr/bin/x when /bin links to /usr/bin,
// and a file started through a link is owned when its target is listed. With `package`, only that package's list
// is read; without, every list.
bool listed_by_package(const std::filesystem::path& file, const std::filesystem::path& database,
                       std::string_view package = {});

} // namespace orvane::base
