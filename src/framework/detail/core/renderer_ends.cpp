#include "framework/detail/core/renderer_ends.hpp"

#include <algorithm>

namespace orvane::framework::detail {

RendererEnds::Next RendererEnds::note(Clock::time_point now) {
    row_ = last_ && now - *last_ < kCalm ? row_ + 1 : 1;
    last_ = now;
    Next next;
    if (row_ > 1) {
        // Doubling from kFirstPause; past 2^5 the pause is at its longest anyway, and the shift stays small.
        const auto doublings = std::min<std::size_t>(row_ - 2, 5);
        next.pause = std::min<Clock::duration>(kFirstPause * (1 << doublings), kLongestPause);
    }
    while (!ends_.empty() && now - ends_.front() >= kSpan) {
        ends_.pop_front();
    }
    ends_.push_back(now);
    if (ends_.size() >= kMaxEnds) {
        ends_.clear();
        next.stop = true;
    }
    return next;
}

} // namespace orvane::framework::detail
