/*
 * Lets tests drive the keyring of the test session from outside the program. run_command collects
 * shell output from dbus-send, gdbus and secret-tool. Stop, continue and kill signal the pid that
 * keyring.pid names, then poll /proc or the bus until the change shows. Every wait gives up with
 * an exception after 30 seconds.
 */
#include "keyring_control.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

namespace orvane::session_store::testing {
namespace {

// Without the runtime directory that the session script sets there is no keyring.pid to find, so
// this throws instead of guessing a path.
std::string runtime_file(const char* name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir)
        throw std::runtime_error("XDG_RUNTIME_DIR is not set: run through keyring-session.sh");
    return std::string(dir) + "/" + name;
}

// Polls every 10 ms. A condition that is already true returns at once, and the deadline is checked
// only after a failed poll.
void wait_until(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("gave up after 30 s waiting for " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The state letter comes two characters after the last ')'. The search runs from the right because
// the command name in parentheses may itself hold ')': in "42 (a) b) T 1" it yields 'T'. A
// vanished process leaves the line empty and gives '?'.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

} // namespace

// Reads stdout in 4096-byte blocks to end of file. The exit status is dropped, so callers judge
// only by the text, and a failed popen gives an empty string.
std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

pid_t keyring_pid() {
    std::ifstream in(runtime_file("keyring.pid"));
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0)
        throw std::runtime_error("no keyring.pid: run through keyring-session.sh");
    return pid;
}

pid_t keyring_owner_pid() {
    const auto out = run_command("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                 "org.freedesktop.DBus.GetConnectionUnixProcessID "
                                 "string:org.freedesktop.secrets 2>/dev/null");
    const auto at = out.find("uint32 ");
    // Skips the seven characters of "uint32 " and parses the pid after them. A reply without that
    // text, as when nobody owns the name, gives 0.
    return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(out.substr(at + 7)));
}

void kill_keyring_owner() {
    const auto pid = keyring_owner_pid();
    if (pid <= 0)
        throw std::runtime_error("no keyring owns org.freedesktop.secrets");
    ::kill(pid, SIGKILL);
    wait_until([] { return !keyring_answers(); }, "the keyring to leave the bus");
}

bool keyring_answers() {
    return run_command("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                       "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null")
               .find("boolean true") != std::string::npos;
}

void stop_keyring() {
    const auto pid = keyring_pid();
    ::kill(pid, SIGSTOP);
    // SIGSTOP takes effect asynchronously, so this polls until /proc shows 'T'.
    wait_until([pid] { return process_state(pid) == 'T'; }, "the keyring to stop");
}

void continue_keyring() {
    const auto pid = keyring_pid();
    ::kill(pid, SIGCONT);
    wait_until([pid] { return process_state(pid) != 'T'; }, "the keyring to continue");
}

// The SIGCONT after the chosen signal lets a stopped keyring act on SIGTERM, which stays pending
// while it is stopped. Completion is judged by the Secret Service name leaving the bus.
void kill_keyring(int signal) {
    const auto pid = keyring_pid();
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    wait_until([] { return !keyring_answers(); }, "the keyring to leave the bus");
}

void start_keyring() {
    const char* script = std::getenv("ORVANE_KEYRING_SESSION");
    if (!script)
        throw std::runtime_error("ORVANE_KEYRING_SESSION is not set: run through keyring-session.sh");
    if (std::system((std::string("\"") + script + "\" --start-keyring").c_str()) != 0)
        throw std::runtime_error("the keyring did not start again");
}

void lock_keyring() {
    const auto out = run_command("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                 "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                                 "\"['/org/freedesktop/secrets/aliases/default']\" 2>&1");
    // A successful Lock prints object paths. Stderr is merged into the output, so an error's text
    // ends up in the exception.
    if (out.find("objectpath") == std::string::npos)
        throw std::runtime_error("could not lock the keyring: " + out);
}

// Reads the count entry, then looks up session_0 to session_<count-1> in order and joins them. A
// count of "2" gives session_0 followed by session_1. An empty count lookup gives none.
std::optional<std::string> keyring_session() {
    const auto count = run_command("secret-tool lookup service app.veldaro.orvane.desktop username session_chunks");
    if (count.empty())
        return std::nullopt;
    std::string joined;
    for (int i = 0; i < std::stoi(count); ++i)
        joined +=
            run_command("secret-tool lookup service app.veldaro.orvane.desktop username session_" + std::to_string(i));
    return joined;
}

} // namespace orvane::session_store::testing
