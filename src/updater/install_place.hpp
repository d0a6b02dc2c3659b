#pragma once

#include <filesystem>

namespace orvane::updater {

// An executable that a system package installed: under the system's own prefixes (/usr outside /usr/local, /bin,
// /sbin, /lib…), or listed by the package database (dpkg's file lists). Such a file is updated with its package;
// replacing it in place would fight the package manager, and being root does not change that.
bool is_from_system_package(const std::filesystem::path& executable, const std::filesystem::path& package_database);

// Whether this process may create and rename files in the executable's folder (a read-only file system counts
// as not writable, for root too).
bool folder_is_writable(const std::filesystem::path& executable);

} // namespace orvane::updater
