#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace orvane::session_store {

// Yields the per-user local application-data folder, or an error text.
using DataDirResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::expected<std::filesystem::path, std::string> default_data_dir();

// The session file holds a session text of a few kilobytes; anything past this is not ours and is not read.
inline constexpr std::size_t session_file_cap = 4u << 20;

// Creates <data>/Veldaro/Orvane (owner-only when new) and returns the path of session.json inside it.
// Both folders must belong to this user, and nobody else may write to them: other users could plant or swap the
// files. A folder of ours that group or others can write is set to 0700 (with a warning line); a folder of someone
// else is refused (with a warning line), and the store then works from the credential store alone.
std::expected<std::filesystem::path, std::string> session_file_path(const DataDirResolver& data_dir,
                                                                    std::ostream* warnings = nullptr);

// Null when the file is missing, cannot be examined or read, is not valid UTF-8, or is not a regular file of this
// user's of at most session_file_cap bytes (links are not followed, and a FIFO or device is never waited on).
std::optional<std::string> read_session_file(const std::filesystem::path& path);

// Replaces the file's content as a whole (temporary file, fsync, rename), owner-only. Refuses more than
// session_file_cap bytes, which could not be read back.
std::expected<void, std::string> write_session_file(const std::filesystem::path& path, std::string_view bytes);

void delete_session_file(const std::filesystem::path& path);
// Deletes the file and flushes the folder: whatever is deleted after it can never outlive it on disk, a power cut
// included.
void delete_session_file_durably(const std::filesystem::path& path);

// A write that the process's end cut short leaves its temporary file behind, a session in the clear: this removes
// those of the session file and the marker (regular files of this user's, named as the writes name them).
void remove_interrupted_writes(const std::filesystem::path& session_file);

// Beside the session file: its presence says the credential entries may not hold the newest session (a set or clear
// could not finish there), so the session file, or nothing when there is none, is the session until a command has
// brought the entries in line. Written and removed like the session file.
std::filesystem::path resync_marker_path(const std::filesystem::path& session_file);
// Whether `path` is a regular file of this user's (a link, a FIFO or another user's file is not).
bool own_file_exists(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view bytes);

} // namespace orvane::session_store
