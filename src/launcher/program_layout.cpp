/*
 * Maps between the public launcher and the private program by moving up and down a shared prefix.
 * launcher_for checks the three name parts before it answers.
 */
#include "launcher/program_layout.hpp"

namespace orvane::launcher {
namespace {

constexpr const char* file_name = "orvane-desktop";
constexpr const char* private_folder = "libexec";
constexpr const char* public_folder = "bin";

} // namespace

std::filesystem::path program_for(const std::filesystem::path& launcher) {
    // /usr/bin/orvane-desktop gives /usr/libexec/orvane-desktop/orvane-desktop, and the launcher's
    // own name is not checked.
    return launcher.parent_path().parent_path() / private_folder / file_name / file_name;
}

std::filesystem::path launcher_for(const std::filesystem::path& program) {
    const auto own_folder = program.parent_path();
    const auto private_root = own_folder.parent_path();
    // Any mismatch in file, folder or private root name yields the empty path.
    if (program.filename() != file_name || own_folder.filename() != file_name ||
        private_root.filename() != private_folder) {
        return {};
    }
    return private_root.parent_path() / public_folder / file_name;
}

} // namespace orvane::launcher
