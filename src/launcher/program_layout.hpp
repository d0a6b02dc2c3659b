#pragma once

#include <filesystem>

namespace orvane::launcher {

// The public executable and the program it starts sit in one install tree, the program in a private folder:
//   <prefix>/bin/orvane-desktop  and  <prefix>/libexec/orvane-desktop/orvane-desktop
// The build tree is laid out the same way, so a build runs as an install does.

// Where the program is for the launcher at `launcher`.
std::filesystem::path program_for(const std::filesystem::path& launcher);

// Where the launcher is for the program at `program`, or an empty path when `program` is not in its private
// folder (a copy run on its own, or another executable using the same start-up code).
std::filesystem::path launcher_for(const std::filesystem::path& program);

} // namespace orvane::launcher
