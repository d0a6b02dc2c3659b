#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::base {

// Work the program does under hidden names of its own (a download arriving, an update being staged) leaves files
// behind when the process is killed. Each such file belongs to a group named by its "anchor": a file the working
// process creates first and holds under an exclusive flock() for as long as the work runs. The kernel drops the
// lock with the process, so an anchor nobody holds marks work that ended without tidying up.

// Creates a new file from `path_template` (ending in "XXXXXX", replaced as by mkostemp, mode 0600) and takes an
// exclusive lock on it. A sweep that removed the file before the lock was taken is noticed (the file has no name
// left) and another is made. The descriptor (close-on-exec), or the errno of the failure.
std::expected<int, int> create_held_file(std::string& path_template);

// Names a leftover's group: for a name of the program's own pattern, the anchor's name (which maps to itself);
// nothing for any other name.
using AnchorOf = std::function<std::optional<std::string>(std::string_view name)>;

// Removes from `folder` what interrupted work left there: every entry whose name `anchor_of` claims and that is a
// regular file of this user's (not a link, whatever it points at), unless its anchor exists and is held by a running
// process, or is no regular file of this user's (then nothing proves the group free). Nothing is followed: entries
// are examined with lstat and removed with unlinkat relative to the folder. The number of entries removed; a folder
// that cannot be read counts as empty.
int remove_leftovers(const std::filesystem::path& folder, const AnchorOf& anchor_of);

// Whether `text` is a suffix that mkostemp makes: six characters of [A-Za-z0-9].
bool is_temporary_suffix(std::string_view text);

} // namespace orvane::base
