// A line that may repeat without end: the first few pass, then one per interval that tells how many were held back,
// and quiet time earns the first few back.
#include "framework/detail/core/log_gate.hpp"

#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using orvane::framework::detail::LogGate;
using std::chrono::seconds;

// One call to the gate: its offset from the start, whether it must be written, and the count it
// must report as held back.
struct Line {
    seconds at;
    bool write;
    std::size_t held_back = 0;
};

struct GateCase {
    const char* name;
    std::vector<Line> lines;
};

class Gate : public ::testing::TestWithParam<GateCase> {};

// Three at once, then one per ten seconds.
TEST_P(Gate, WhatPasses) {
    LogGate gate(3, seconds(10));
    // Times start at the clock's zero and each line adds its offset, so the cases don't depend on
    // the real clock.
    const LogGate::Clock::time_point start{};
    std::size_t index = 0;
    for (const Line& line : GetParam().lines) {
        const LogGate::Pass pass = gate.pass(start + line.at);
        // The index and time name the failing row of the case.
        EXPECT_EQ(pass.write, line.write) << "line " << index << " at " << line.at.count() << " s";
        EXPECT_EQ(pass.held_back, line.held_back) << "line " << index << " at " << line.at.count() << " s";
        ++index;
    }
}

// In the second case the lines at 1 and 2 seconds are held. The line at 10 passes and reports 2,
// and the one at 20 reports the 2 held at 11 and 19. In the third case, after a quiet spell, the
// line at 1000 reports the 1 held at 5. Only three pass at 1000, not more.
INSTANTIATE_TEST_SUITE_P(Rows, Gate,
                         ::testing::Values(GateCase{"the_first_few_pass",
                                                    {{seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(0), false},
                                                     {seconds(9), false}}},
                                           GateCase{"then_one_per_interval_with_the_count_held_back",
                                                    {{seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(1), false},
                                                     {seconds(2), false},
                                                     {seconds(10), true, 2},
                                                     {seconds(11), false},
                                                     {seconds(19), false},
                                                     {seconds(20), true, 2},
                                                     {seconds(21), false}}},
                                           GateCase{"quiet_time_earns_the_first_few_back_but_no_more",
                                                    {{seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(0), true},
                                                     {seconds(5), false},
                                                     {seconds(1000), true, 1},
                                                     {seconds(1000), true},
                                                     {seconds(1000), true},
                                                     {seconds(1000), false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
