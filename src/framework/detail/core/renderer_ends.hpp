#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace orvane::framework::detail {

// The ends of one window's renderer, to tell a page that crashed once from one that crashes whenever it loads.
class RendererEnds {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxEnds = 3;
    static constexpr std::chrono::seconds kSpan{60};

    // Counts an end; true when it is the kMaxEnds-th within kSpan: the page is not loaded again on its own then,
    // and counting starts afresh.
    bool note(Clock::time_point now);

private:
    std::deque<Clock::time_point> ends_;
};

} // namespace orvane::framework::detail
