#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace orvane::framework::detail {

// The ends of one window's renderer, to tell a page that crashed once from one that crashes whenever it loads, and
// to space out the loads that follow ends in a row.
class RendererEnds {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxEnds = 3;
    static constexpr std::chrono::seconds kSpan{60};
    // An end this long after the one before starts a new row: the page ran well meanwhile.
    static constexpr std::chrono::minutes kCalm{5};
    static constexpr std::chrono::seconds kFirstPause{1};
    static constexpr std::chrono::seconds kLongestPause{30};

    struct Next {
        // The kMaxEnds-th end within kSpan: the page is not loaded again on its own, and counting starts afresh.
        bool stop = false;
        // How long whatever the window loads next waits: nothing after the first end of a row, then kFirstPause,
        // doubling with each further end of the row up to kLongestPause.
        Clock::duration pause{};
    };

    Next note(Clock::time_point now);

private:
    std::deque<Clock::time_point> ends_;
    std::optional<Clock::time_point> last_;
    std::size_t row_ = 0;
};

} // namespace orvane::framework::detail
