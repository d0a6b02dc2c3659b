#pragma once

#include <string>
#include <string_view>

namespace orvane::launcher {

// Where the running copy listens for an application id. With $XDG_RUNTIME_DIR naming a folder, the socket is
// "<runtime folder>/<app id>-<user id>.sock". Without one it lives in a folder of the user's own inside the
// temporary folder ($TMPDIR, else /tmp, through links): "<tmp>/<app id>-<user id>/<app id>-<user id>.sock", as a
// file right in a shared folder could be taken or raced for by another user.
struct SocketPlace {
    std::string folder;
    std::string path;
    bool private_folder = false; // `folder` is the one made for the socket, not the runtime folder
};

SocketPlace socket_place(std::string_view app_id);

// socket_place(app_id).path; the program's single-instance service uses the same place.
std::string socket_path(std::string_view app_id);

// Whether a socket may be used in `place`: always in the runtime folder; in a private folder only when it is a
// real folder (not a link) of this user's that nobody else may enter (mode 0700). With `create` a missing private
// folder is made first, as the copy that is to listen there does.
bool socket_folder_safe(const SocketPlace& place, bool create);

} // namespace orvane::launcher
