#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "orvane-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole file as it is on disk; "" when it cannot be read.
std::string read_bytes(const std::filesystem::path& file);
// Creates the parent folders; replaces the file.
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

} // namespace orvane::test_support
