/*
 * Tests the bridge commands start, stop and status through BridgeFixture. In the fixture, sink
 * records each emitted status as a JSON payload, service is a fake that records polls and job
 * completions, and manager holds the shared status. A started daemon polls the service with its
 * tunnel id. Commands report their result both by return value and by an event on the sink.
 */
#include "support/bridge_fixture.hpp"

#include <thread>

namespace orvane::bridge::testing {
namespace {

using namespace std::chrono_literals;

class BridgeCommands : public BridgeFixture {};

TEST_F(BridgeCommands, StartResetsTheStatusAndEmitsExactlyThatReset) {
    // The count is set first so that its reset to 0 by the start is visible.
    manager.lock()->status.jobs_completed = 9;
    // The target is trimmed and the empty one dropped, while the tunnel id keeps its spaces. Both
    // the first event and the poll show this.
    const auto started = start({" http://127.0.0.1:3000/api ", ""}, "  spaced  ");
    ASSERT_TRUE(started) << started.error();
    const auto first = nlohmann::json::parse(sink.payloads().at(0));
    EXPECT_EQ(first["running"], true);
    EXPECT_EQ(first["tunnelId"], "  spaced  ");
    EXPECT_EQ(first["baseUrl"], service_base);
    EXPECT_EQ(first["allowedTargets"], nlohmann::json({"http://127.0.0.1:3000/api"}));
    EXPECT_TRUE(first["lastPingAt"].is_null());
    EXPECT_EQ(first["jobsCompleted"], 0);
    ASSERT_EQ(first["logs"].size(), 1u);
    EXPECT_EQ(first["logs"][0]["level"], "info");
    EXPECT_EQ(first["logs"][0]["message"], "Started local Orvane Bridge for tunnel   spaced  ");
    EXPECT_TRUE(started->running);
    ASSERT_TRUE(service->wait_for_polls(1));
    EXPECT_EQ(service->polls()[0].json["tunnelId"], "  spaced  ");
}

TEST_F(BridgeCommands, StopKeepsTunnelBaseAndTargets) {
    ASSERT_TRUE(start({"http://localhost:3000"}));
    ASSERT_TRUE(service->wait_for_polls(1));
    stop_and_wait();
    const BridgeStatus status = bridge_status(manager);
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.tunnel_id, "tunnel-1");
    EXPECT_EQ(status.base_url, service_base);
    EXPECT_EQ(status.allowed_targets, std::vector<std::string>{"http://localhost:3000"});
    EXPECT_EQ(status.logs.back().message, "Bridge daemon stopped");
    // The last emitted event is exactly the status read after the stop.
    EXPECT_EQ(serialize_bridge_status(status), sink.payloads().back());
}

TEST_F(BridgeCommands, StartWhileRunningReplacesTheDaemon) {
    ASSERT_TRUE(start({}, "first"));
    ASSERT_TRUE(service->wait_for_polls(1));
    // The task is taken before the second start so the old daemon can be awaited once it is
    // replaced.
    const auto old_task = current_task();
    ASSERT_TRUE(start({}, "second"));
    EXPECT_TRUE(old_task->wait_finished(30s));
    const auto before = service->polls().size();
    // The old task has finished, so every poll counted from here must come from the new daemon and
    // carry the second id.
    ASSERT_TRUE(service->wait_for_polls(before + 2));
    const auto polls = service->polls();
    for (std::size_t i = before; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i].json["tunnelId"], "second");
    }
    const BridgeStatus status = bridge_status(manager);
    EXPECT_EQ(status.tunnel_id, "second");
    EXPECT_EQ(status.logs.front().message, "Started local Orvane Bridge for tunnel second");
}

TEST_F(BridgeCommands, FailedStartLeavesTheRunningDaemonAndItsStatus) {
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(service->wait_for_polls(1));
    // Waits for a payload with a numeric lastPingAt, so the snapshot taken next already includes a
    // ping.
    ASSERT_TRUE(eventually([](const auto& s) { return s["lastPingAt"].is_number(); }));
    const std::string before = serialize_bridge_status(bridge_status(manager));
    const auto events = sink.payloads().size();
    // A base URL on another host is refused, and the error names both allowed bases.
    const auto refused = bridge_start(sink, manager, "https://evil.test", "t", "x", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Bridge baseUrl must be pinned to " + service_base + " or https://" ORVANE_CONSOLE_HOST);
    // A refused start emits no event and changes no status, and the running daemon keeps polling.
    EXPECT_EQ(sink.payloads().size(), events);
    EXPECT_EQ(serialize_bridge_status(bridge_status(manager)), before);
    EXPECT_TRUE(service->wait_for_polls(service->polls().size() + 1));
}

TEST_F(BridgeCommands, StartWorksWhenNoWindowListens) {
    // The deaf sink stands in for no open window: start, polling and stop must work without events
    // reaching anyone.
    FailingSink deaf;
    const auto started = bridge_start(deaf, manager, service_base, "t", test_token, {});
    ASSERT_TRUE(started);
    EXPECT_TRUE(service->wait_for_polls(1));
    const auto task = current_task();
    bridge_stop(deaf, manager);
    EXPECT_TRUE(task->wait_finished(30s));
    EXPECT_FALSE(bridge_status(manager).running);
}

TEST_F(BridgeCommands, ConsoleBaseIsPinnedToo) {
    const auto started = bridge_start(sink, manager, "https://" ORVANE_CONSOLE_HOST "/x?y#z", "t", test_token, {});
    ASSERT_TRUE(started);
    // The path, query and fragment are dropped, so only the scheme and host are stored.
    EXPECT_EQ(started->base_url, "https://" ORVANE_CONSOLE_HOST);
}

TEST_F(BridgeCommands, ConnectorTokenAppearsInNoReplyEventOrLog) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", "ok"));
    // One job succeeds against a local server, one poll gets a 401, and one job targets a closed
    // port. Together they fill the logs with success and failure entries.
    service->queue_job(job("j1", local.url()));
    service->queue_poll_reply({401, ""});
    service->queue_job(job("j2", "http://127.0.0.1:" + std::to_string(closed_port())));
    std::vector<std::string> replies;
    const auto started = start({local.url()});
    ASSERT_TRUE(started);
    replies.push_back(serialize_bridge_status(*started));
    ASSERT_TRUE(service->wait_for_completes(2, 30s));
    // Waits for at least four log entries, so the failure messages are included in the status
    // checked below.
    ASSERT_TRUE(eventually([](const auto& s) { return s["logs"].size() >= 4; }));
    replies.push_back(serialize_bridge_status(bridge_status(manager)));
    stop_and_wait();
    replies.push_back(serialize_bridge_status(bridge_status(manager)));
    // The token is searched for in every command reply, every emitted event, every request
    // forwarded to the local target and every completion body.
    for (const auto& text : replies) {
        EXPECT_EQ(text.find(test_token), std::string::npos) << text;
    }
    for (const auto& payload : sink.payloads()) {
        EXPECT_EQ(payload.find(test_token), std::string::npos) << payload;
    }
    for (const auto& request : local.requests()) {
        EXPECT_EQ(request.find(test_token), std::string::npos);
    }
    for (const auto& complete : service->completes()) {
        EXPECT_EQ(complete.body.find(test_token), std::string::npos);
    }
}

} // namespace
} // namespace orvane::bridge::testing
