#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::session_store {

// Yields the per-user local application-data folder, or an error text.
using DataDirResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::expected<std::filesystem::path, std::string> default_data_dir();

// Creates <data>/Veldaro/Orvane (owner-only when new) and returns the path of session.json inside it.
std::expected<std::filesystem::path, std::string> session_file_path(const DataDirResolver& data_dir);

// Null when the file is missing, cannot be examined or read, or is not valid UTF-8.
std::optional<std::string> read_session_file(const std::filesystem::path& path);

// Replaces the file's content as a whole (temporary file, fsync, rename), owner-only.
std::expected<void, std::string> write_session_file(const std::filesystem::path& path, std::string_view bytes);

void delete_session_file(const std::filesystem::path& path);

// Beside the session file: its presence says the credential entries may not hold the newest session (a set or clear
// could not finish there), so the session file, or nothing when there is none, is the session until a command has
// brought the entries in line. Written and removed like the session file.
std::filesystem::path resync_marker_path(const std::filesystem::path& session_file);
bool file_exists(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view bytes);

} // namespace orvane::session_store
