#pragma once

#include <string>

namespace orvane::bench {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM", ...); -1 when the line is missing.
long status_kib(const std::string& key);
// Starts the peak resident size (VmHWM) afresh from the current size.
void reset_peak_rss();

} // namespace orvane::bench
