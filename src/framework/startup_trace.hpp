#pragma once

// With ORVANE_STARTUP_TRACE=1 in the environment, each mark prints one line to stderr:
//   startup-trace +<ms since the first mark> epoch=<ms since 1970> <step>
// so a bench can set start-up steps beside page timings (epoch) and beside each other (monotonic). Without the
// variable a mark costs one cached test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvane::framework {

inline double startup_trace_ms(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

inline void startup_mark(const char* step) {
    static const bool enabled = [] {
        const char* value = std::getenv("ORVANE_STARTUP_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (!enabled) {
        return;
    }
    static const double first = startup_trace_ms(CLOCK_MONOTONIC);
    std::fprintf(stderr, "startup-trace +%.1f epoch=%.1f %s\n", startup_trace_ms(CLOCK_MONOTONIC) - first,
                 startup_trace_ms(CLOCK_REALTIME), step);
}

} // namespace orvane::framework
