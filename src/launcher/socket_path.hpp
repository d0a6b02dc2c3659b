#pragma once

#include <string>
#include <string_view>

namespace orvane::launcher {

// The running copy's socket for an application id: $XDG_RUNTIME_DIR when it names a folder, else the temporary
// folder ($TMPDIR, else /tmp, through links), then "<app id>-<user id>.sock". The program's single-instance service
// uses the same place.
std::string socket_path(std::string_view app_id);

} // namespace orvane::launcher
