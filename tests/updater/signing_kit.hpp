#pragma once

#include "support/temp_dir.hpp"

#include <filesystem>
#include <string>

namespace orvane::updater::testing {

// A temporary folder holding minisign key pairs made with the real `minisign` tool.
class SigningKit {
public:
    const std::filesystem::path& dir() const { return dir_.path(); }
    // Makes key pair `name`; returns the Base64 of its public-key file, as the configuration holds it.
    std::string make_key(const std::string& name);
    // The .minisig text for `file` signed with key `name`.
    std::string sign(const std::string& name, const std::filesystem::path& file, bool legacy = false);
    std::filesystem::path write(const std::string& file_name, const std::string& bytes, bool executable = false);

private:
    test_support::TempDir dir_{"orvane-updater-test"};
};

std::string base64(const std::string& bytes);
std::string base64_decode(const std::string& text);

} // namespace orvane::updater::testing
