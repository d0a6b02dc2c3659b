// Copies its own command line and environment, byte for byte, into the folder named by ORVANE_RECORD_TO.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main() {
    const char* folder = std::getenv("ORVANE_RECORD_TO");
    if (folder == nullptr) {
        return 2;
    }
    for (const char* name : {"cmdline", "environ"}) {
        std::ifstream in(std::filesystem::path("/proc/self") / name, std::ios::binary);
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out << in.rdbuf();
    }
    return 7;
}
