// The public executable: hands a second start to the running copy, or becomes the program. It loads no GUI
// toolkit, so a second start ends long before the program itself could have loaded its libraries.
#include "launcher/hand_over.hpp"
#include "launcher/hand_over_message.hpp"
#include "launcher/program_layout.hpp"
#include "launcher/socket_path.hpp"
#include "shell/identity.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int start_failure_code = 101;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string activation_token() {
    std::string token = environment("XDG_ACTIVATION_TOKEN");
    return token.empty() ? environment("DESKTOP_STARTUP_ID") : token;
}

std::string current_folder() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

} // namespace

int main(int argc, char** argv) {
    namespace launcher = orvane::launcher;
    const std::vector<std::string> args(argv, argv + argc);
    const std::string message = launcher::hand_over_message(args, current_folder(), activation_token());
    if (launcher::hand_over(launcher::socket_place(orvane::shell::app_identifier), message) ==
        launcher::HandOver::Delivered) {
        return 0;
    }

    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto program = launcher::program_for(error ? std::filesystem::path(argv[0] ? argv[0] : "") : self);
    // The program reads its arguments and environment as they came: the same argv[0], nothing added.
    std::vector<char*> program_argv(argv, argv + argc);
    if (program_argv.empty()) {
        program_argv.push_back(const_cast<char*>(program.c_str()));
    }
    program_argv.push_back(nullptr);
    ::execv(program.c_str(), program_argv.data());
    std::fprintf(stderr, "error while running Orvane Desktop: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return start_failure_code;
}
