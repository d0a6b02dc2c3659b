/*
 * Starts Xvfb with -displayfd pointing at a pipe and reads the display number the server writes
 * there, up to a newline. It then sets DISPLAY to that number for the object's life. Any failure
 * leaves display_ empty, which ok() reports. The destructor sends SIGTERM and reaps the server.
 */
#include "xvfb_display.hpp"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane::framework::services::testing {

XvfbDisplay::XvfbDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end. The write end stays open in it for Xvfb to write the number
    // into.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",        "-displayfd", fd_text.c_str(), "-screen", "0",
                          "1280x800x24", "-nolisten",  "tcp",           nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd waiter{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file or 10 s of silence. The parent closed
    // its own write end above, so read returns 0 if Xvfb exits without writing.
    while (pid_ > 0 && ::poll(&waiter, 1, 10000) > 0) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    ::close(fds[0]);
    if (!number.empty()) {
        display_ = QStringLiteral(":") + QString::fromStdString(number);
        display_env_.emplace("DISPLAY", display_.toLocal8Bit().constData());
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace orvane::framework::services::testing
