/*
 * Strips the switches that open the engine's debugging endpoint from its flag text. split_flags
 * cuts the text into arguments, opens_debugging picks out the ones to drop, and append_argument
 * joins the rest back into one string. refuse_remote_debugging runs this over
 * QTWEBENGINE_CHROMIUM_FLAGS and writes the result back into the environment.
 */
#include "framework/services/remote_debugging.hpp"

#include <cstdlib>
#include <vector>

namespace orvane::framework::services {
namespace {

// Only the blank separates and only the double quote groups, as the engine reads the variable.
std::vector<std::string> split_flags(std::string_view flags) {
    std::vector<std::string> arguments;
    std::string argument;
    // Between means outside any argument, Unquoted means inside one with its quotes closed, and
    // Quoted means inside a double-quoted part; a quote alone starts an argument, so "" gives an
    // empty one.
    enum class State { Between, Quoted, Unquoted } state = State::Between;
    for (const char c : flags) {
        if (c == '"') {
            // Closing a quote moves to Unquoted, not Between, so `a"b c"d` becomes the single
            // argument `ab cd`.
            state = state == State::Quoted ? State::Unquoted : State::Quoted;
        } else if (c == ' ' && state != State::Quoted) {
            if (state == State::Unquoted) {
                arguments.push_back(std::move(argument));
                argument.clear();
            }
            state = State::Between;
        } else {
            argument += c;
            if (state == State::Between) {
                state = State::Unquoted;
            }
        }
    }
    // An argument still open when the text ends is kept, including an empty one from a trailing
    // "".
    if (state != State::Between) {
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Chromium takes "-" as well as "--" before a switch name on this platform.
bool opens_debugging(std::string_view argument) {
    if (!argument.starts_with('-')) {
        return false;
    }
    // Example: "-remote-debugging-port=9222" and "--remote-debugging-pipe" both leave text
    // starting with "remote-debugging" here.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.starts_with("remote-debugging");
}

void append_argument(std::string& flags, const std::string& argument) {
    if (!flags.empty()) {
        flags += ' ';
    }
    // Quoting keeps an empty argument, or one with blanks, whole when the joined text is split
    // again.
    if (argument.empty() || argument.find(' ') != std::string::npos) {
        flags += '"' + argument + '"';
    } else {
        flags += argument;
    }
}

} // namespace

std::string without_remote_debugging(std::string_view flags) {
    std::string kept;
    for (const auto& argument : split_flags(flags)) {
        if (!opens_debugging(argument)) {
            append_argument(kept, argument);
        }
    }
    return kept;
}

void refuse_remote_debugging() {
    ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // The variable is rewritten only when it is set, so an unset variable stays unset rather than
    // becoming empty.
    if (const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
        const std::string kept = without_remote_debugging(flags);
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.c_str(), 1);
    }
}

} // namespace orvane::framework::services
