#pragma once

#include "launcher/socket_path.hpp"

#include <string>

namespace orvane::launcher {

enum class HandOver {
    Delivered,     // a running copy took the message (or took the connection and then did not answer in time)
    NoRunningCopy, // nobody listens, the copy closed without an answer (it is ending), or the socket, its folder or
                   // the process behind it is not this user's: the program decides for itself
};

// The one client of the running copy, for the public executable and the program's own early check alike:
// connects to the socket in `place`, sends `message` and waits for its one-byte acknowledgement (1 s to connect
// and to send, 5 s for the answer).
HandOver hand_over(const SocketPlace& place, const std::string& message);

// Whether the process at the other end of the connected local socket `fd` runs as this user.
bool peer_is_same_user(int fd);

} // namespace orvane::launcher
