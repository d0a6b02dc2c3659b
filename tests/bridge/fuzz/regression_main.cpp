/*
 * Replays a saved fuzz corpus through LLVMFuzzerTestOneInput as an ordinary program, so it can be
 * checked without the fuzzing engine. The entry point's return value is ignored, so only a crash
 * or abort inside it fails.
 */
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Replays every file of the given folders through the fuzz entry point; a crash fails the run.
int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        // Nested folders are walked too. A folder that does not exist makes the iterator's
        // constructor throw std::filesystem::filesystem_error.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            ++count;
        }
    }
    std::cout << count << " inputs replayed\n";
    // Exits with 1 when nothing was replayed, so an empty or mistyped folder does not pass.
    return count > 0 ? 0 : 1;
}
