/*
 * Command-line entry that bundles a built front-end folder into generated C++ source. It
 * initialises libsodium, builds the bundle, renders it, writes it atomically, and prints the file
 * count and stored byte total.
 */
#include "embed.hpp"

#include <cstdio>
#include <fstream>
#include <sodium.h>

// orvane_asset_embedder <built front-end folder> <output .cpp>
int main(int argc, char** argv) {
    // Exit code 2 marks a wrong argument count, and every other failure returns 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <front-end dist folder> <output.cpp>\n", argv[0]);
        return 2;
    }
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium cannot be initialised\n");
        return 1;
    }
    auto bundle = orvane::tools::bundle_folder(argv[1]);
    if (!bundle) {
        std::fprintf(stderr, "asset embedder: %s\n", bundle.error().c_str());
        return 1;
    }
    const std::string source = orvane::tools::render_source(*bundle);
    // Writing to a .tmp file and renaming it afterwards means a failed write never leaves a
    // half-written file at the output path.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out) {
            std::fprintf(stderr, "asset embedder: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "asset embedder: cannot write %s\n", argv[2]);
        return 1;
    }
    // Only the Brotli sizes are summed, so the printed byte count is the compressed total.
    std::size_t stored = 0;
    for (const auto& file : bundle->files) {
        stored += file.brotli.size();
    }
    std::printf("embedded %zu files, %zu bytes stored\n", bundle->files.size(), stored);
    return 0;
}
