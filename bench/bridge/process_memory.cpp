/*
 * Reads the kernel's per-process memory figures and resets the peak resident size through
 * /proc/self.
 */
#include "process_memory.hpp"

#include <fstream>

namespace orvane::bench {

long status_kib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key + ":")) {
            // stol skips leading spaces and stops at the " kB" unit.
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace orvane::bench
