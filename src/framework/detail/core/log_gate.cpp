/*
 * Token-bucket limit for log lines: each written line spends a credit, refused lines are counted,
 * and whole intervals since earned_at_ refill credit.
 */
#include "framework/detail/core/log_gate.hpp"

#include <algorithm>
#include <cstdint>

namespace orvane::framework::detail {

LogGate::LogGate(std::size_t burst, Clock::duration interval) : burst_(burst), interval_(interval), credit_(burst) {}

LogGate::Pass LogGate::pass(Clock::time_point now) {
    if (!earned_at_) {
        earned_at_ = now;
    }
    // Example: with a 1s interval, 3.5s since earned_at_ earns 3 credits, capped at burst, and
    // moves earned_at_ on by 3s, keeping the half second.
    const std::int64_t earned = (now - *earned_at_) / interval_;
    if (earned > 0) {
        credit_ = std::min(burst_, credit_ + static_cast<std::size_t>(std::min<std::int64_t>(earned, burst_)));
        *earned_at_ += earned * interval_;
    }
    if (credit_ == 0) {
        ++held_back_;
        return {};
    }
    --credit_;
    Pass pass{true, held_back_};
    held_back_ = 0;
    return pass;
}

} // namespace orvane::framework::detail
