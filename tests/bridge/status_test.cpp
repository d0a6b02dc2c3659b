/*
 * Checks the JSON form of the bridge status and the log rules of push_log and bridge_stop.
 * push_log trims the log to sixty entries and emits one status event per call. bridge_stop appends
 * its line without trimming, so the next push_log drops two entries. Tests reach shared state
 * through the guard that BridgeManager::lock() returns and read emitted events back from a
 * RecordingSink. Clock conversion and the independence of status_snapshot copies are also covered.
 */
#include "bridge/bridge_manager.hpp"
#include "bridge/commands.hpp"
#include "support/recording_sink.hpp"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

using testing::RecordingSink;
using testing::serialize_bridge_logs;
using testing::serialize_bridge_status;

// Gathers the message text of every log entry in stored order, so tests can see which lines
// survived trimming.
std::vector<std::string> messages(const BridgeManager& manager) {
    std::vector<std::string> out;
    for (const auto& entry : manager.lock()->status.logs) {
        out.push_back(entry.message);
    }
    return out;
}

void fill_log(BridgeManager& manager, std::size_t count) {
    auto state = manager.lock();
    for (std::size_t i = 0; i < count; ++i) {
        state->status.logs.push_back({1, "info", "line " + std::to_string(i)});
    }
}

// A default BridgeStatus serialises with all eight keys in field order, null for each unset
// optional and empty arrays for both lists.
TEST(BridgeStatusForm, InitialValueHasEightKeysInOrder) {
    EXPECT_EQ(serialize_bridge_status(BridgeStatus{}),
              R"({"running":false,"tunnelId":null,"baseUrl":null,"allowedTargets":[],"lastPingAt":null,)"
              R"("jobsCompleted":0,"lastError":null,"logs":[]})");
}

TEST(BridgeStatusForm, FilledValueKeepsKeyOrderAndEscapes) {
    // The aggregate follows field order: running, tunnel id, base URL, allowed targets, last ping,
    // jobs completed, last error, logs. The quote, newline and tab exercise JSON escaping.
    BridgeStatus status{true, "t\"1", "https://api.orvane.test", {"http://localhost:3000", "http://a"},
                        1234, 7,      "Poll failed: x\n",        {{5, "warn", "tab\there"}}};
    EXPECT_EQ(serialize_bridge_status(status),
              R"({"running":true,"tunnelId":"t\"1","baseUrl":"https://api.orvane.test",)"
              R"("allowedTargets":["http://localhost:3000","http://a"],"lastPingAt":1234,"jobsCompleted":7,)"
              R"("lastError":"Poll failed: x\n","logs":[{"at":5,"level":"warn","message":"tab\there"}]})");
    // The log list on its own serialises to exactly the array held under the logs key above.
    EXPECT_EQ(serialize_bridge_logs(status.logs), R"([{"at":5,"level":"warn","message":"tab\there"}])");
}

TEST(BridgeLog, PushLogKeepsNewestSixty) {
    BridgeManager manager;
    RecordingSink sink;
    // Seeded directly, so this entry emits nothing; all 60 payloads counted below come from
    // push_log calls (59 + 1).
    manager.lock()->status.logs.push_back({1, "info", "start"});
    // One seeded entry plus 59 pushes makes exactly 60, the bound, so nothing has been trimmed
    // yet.
    for (int i = 0; i < 59; ++i) {
        push_log(manager, sink, "info", "line " + std::to_string(i));
    }
    auto log = messages(manager);
    ASSERT_EQ(log.size(), 60u);
    EXPECT_EQ(log.front(), "start");
    push_log(manager, sink, "error", "newest");
    log = messages(manager);
    ASSERT_EQ(log.size(), 60u);
    EXPECT_EQ(log.front(), "line 0");
    EXPECT_EQ(log.back(), "newest");
    EXPECT_EQ(sink.payloads().size(), 60u);
    EXPECT_EQ(sink.names().front(), "bridge://status");
}

TEST(BridgeLog, StopAppendsBeyondTheBoundAndTheNextLineTrimsTwo) {
    BridgeManager manager;
    RecordingSink sink;
    fill_log(manager, 60);
    const BridgeStatus stopped = bridge_stop(sink, manager);
    ASSERT_EQ(stopped.logs.size(), 61u);
    EXPECT_EQ(stopped.logs.back().message, "Bridge daemon stopped");
    push_log(manager, sink, "info", "after");
    const auto log = messages(manager);
    ASSERT_EQ(log.size(), 60u);
    EXPECT_EQ(log.front(), "line 2");
}

TEST(BridgeLog, RepeatedStopsEachAppendAndEmit) {
    BridgeManager manager;
    RecordingSink sink;
    // Each stop on an idle manager still adds a line and emits the whole status, so the third
    // payload carries three log entries.
    for (int i = 0; i < 3; ++i) {
        const BridgeStatus status = bridge_stop(sink, manager);
        EXPECT_FALSE(status.running);
        EXPECT_EQ(status.logs.size(), static_cast<std::size_t>(i + 1));
    }
    ASSERT_EQ(sink.payloads().size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(sink.payloads().back())["logs"].size(), 3u);
    // The last emitted payload equals a fresh serialisation of the queried status, so event and
    // query agree.
    EXPECT_EQ(serialize_bridge_status(bridge_status(manager)), sink.payloads().back());
}

// Every emit throws here, yet both calls return normally and their log lines remain: push_log's
// line stays first and the stop line makes two.
TEST(BridgeLog, FailedEmitLeavesTheChangeInPlace) {
    BridgeManager manager;
    testing::FailingSink sink;
    push_log(manager, sink, "warn", "kept");
    EXPECT_EQ(bridge_stop(sink, manager).logs.size(), 2u);
    EXPECT_EQ(bridge_status(manager).logs.front().message, "kept");
}

TEST(BridgeClock, TimesBeforeTheEpochReadAsZero) {
    using namespace std::chrono;
    // A time before the epoch clamps to 0 instead of wrapping. Sub-millisecond parts are
    // truncated, so 1,999,999,999 ns reads as 1999 ms.
    EXPECT_EQ(ms_since_epoch(system_clock::time_point(seconds(-5))), 0u);
    EXPECT_EQ(ms_since_epoch(system_clock::time_point(nanoseconds(1'999'999'999))), 1999u);
    // Only checks that now_ms reads the real clock and is past a fixed lower bound.
    EXPECT_GT(now_ms(), 1'600'000'000'000u);
}

// Changing the original's vector elements after the snapshot must leave the copy's values
// untouched.
TEST(BridgeStatusSnapshot, IsADeepCopy) {
    BridgeStatus status;
    status.allowed_targets = {"http://a"};
    status.logs = {{1, "info", "x"}};
    BridgeStatus copy = status_snapshot(status);
    status.allowed_targets[0] = "changed";
    status.logs[0].message = "changed";
    EXPECT_EQ(copy.allowed_targets[0], "http://a");
    EXPECT_EQ(copy.logs[0].message, "x");
}

} // namespace
} // namespace orvane::bridge
