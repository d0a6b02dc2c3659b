// The ends of a window's renderer: loads after ends in a row wait longer and longer, up to a ceiling, a calm spell
// starts the row afresh, and the third end within a minute stops the page loading by itself.
#include "framework/detail/core/renderer_ends.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using orvane::framework::detail::RendererEnds;
using std::chrono::seconds;

struct End {
    seconds at;
    seconds pause;
    bool stop = false;
};

struct EndsCase {
    const char* name;
    std::vector<End> ends;
};

class Ends : public ::testing::TestWithParam<EndsCase> {};

TEST_P(Ends, PauseAndStopPerEnd) {
    RendererEnds ends;
    const RendererEnds::Clock::time_point start{};
    for (const End& end : GetParam().ends) {
        const RendererEnds::Next next = ends.note(start + end.at);
        EXPECT_EQ(next.pause, end.pause) << "the end at " << end.at.count() << " s";
        EXPECT_EQ(next.stop, end.stop) << "the end at " << end.at.count() << " s";
    }
}

// Ends 61 s apart never make three within a minute: only the pauses grow.
INSTANTIATE_TEST_SUITE_P(
    Rows, Ends,
    ::testing::Values(EndsCase{"a_single_end_loads_again_at_once", {{seconds(0), seconds(0)}}},
                      EndsCase{"pauses_double_up_to_thirty_seconds",
                               {{seconds(0), seconds(0)},
                                {seconds(61), seconds(1)},
                                {seconds(122), seconds(2)},
                                {seconds(183), seconds(4)},
                                {seconds(244), seconds(8)},
                                {seconds(305), seconds(16)},
                                {seconds(366), seconds(30)},
                                {seconds(427), seconds(30)},
                                {seconds(4000), seconds(0)}}},
                      EndsCase{"a_row_goes_on_until_five_calm_minutes",
                               {{seconds(0), seconds(0)},
                                {seconds(61), seconds(1)},
                                {seconds(61 + 299), seconds(2)},
                                {seconds(61 + 299 + 300), seconds(0)},
                                {seconds(61 + 299 + 300 + 1), seconds(1)}}},
                      EndsCase{"the_third_end_within_a_minute_stops_and_counting_starts_afresh",
                               {{seconds(0), seconds(0)},
                                {seconds(10), seconds(1)},
                                {seconds(20), seconds(2), true},
                                {seconds(30), seconds(4)},
                                {seconds(40), seconds(8)},
                                {seconds(50), seconds(16), true}}},
                      EndsCase{"an_end_a_full_minute_later_is_out_of_the_minute",
                               {{seconds(0), seconds(0)}, {seconds(30), seconds(1)}, {seconds(60), seconds(2)}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
