#include "framework/detail/core/renderer_ends.hpp"

namespace orvane::framework::detail {

bool RendererEnds::note(Clock::time_point now) {
    while (!ends_.empty() && now - ends_.front() >= kSpan) {
        ends_.pop_front();
    }
    ends_.push_back(now);
    if (ends_.size() < kMaxEnds) {
        return false;
    }
    ends_.clear();
    return true;
}

} // namespace orvane::framework::detail
