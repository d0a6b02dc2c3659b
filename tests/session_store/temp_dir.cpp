/*
 * Builds the temporary-folder and byte helpers for these tests. TempDir makes a fresh folder under
 * the system temp path and removes it, with everything in it, when destroyed. read_bytes and
 * write_bytes move raw bytes in binary mode, and write_bytes creates missing parent folders first.
 * repeat builds long test payloads.
 */
#include "temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::session_store::testing {

TempDir::TempDir() {
    // mkdtemp overwrites the trailing XXXXXX in place with a unique name, so it needs the string's
    // writable buffer, and it throws when no folder could be made.
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-store-test.XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload of remove_all reports failure through ec instead of throwing, so the
    // destructor never throws during cleanup.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    // Reserving unit size × times up front means the loop appends without reallocating, which
    // matters for the megabyte payloads.
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace orvane::session_store::testing
