#pragma once

#include <string>

namespace orvane::launcher {

enum class HandOver {
    Delivered,     // a running copy took the message (or took the connection and then did not answer in time)
    NoRunningCopy, // nobody listens, the copy closed without an answer (it is ending), or the socket is not this
                   // user's: the program decides for itself
};

// Connects to the running copy's socket, sends `message` and waits for its one-byte acknowledgement, as the
// program's own early hand-over does (1 s to connect and to send, 5 s for the answer).
HandOver hand_over(const std::string& socket_path, const std::string& message);

} // namespace orvane::launcher
