#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace orvane::framework::detail {

// Keeps a line that may repeat without end (a page that cannot start ends again and again) from filling the log:
// the first `burst` lines pass, then one line per `interval`, which tells how many were held back before it. Quiet
// time earns the burst back, a line per interval.
class LogGate {
public:
    using Clock = std::chrono::steady_clock;

    LogGate(std::size_t burst, Clock::duration interval);

    struct Pass {
        bool write = false;
        // Lines held back since the last one written; only with `write`.
        std::size_t held_back = 0;
    };
    Pass pass(Clock::time_point now);

private:
    std::size_t burst_;
    Clock::duration interval_;
    std::size_t credit_;
    std::optional<Clock::time_point> earned_at_;
    std::size_t held_back_ = 0;
};

} // namespace orvane::framework::detail
