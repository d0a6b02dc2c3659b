/*
 * Tests for the daemon's poll loop, run against the fixture's fake service. They cover when polls
 * are sent (the first at once, then about two seconds apart) and what each poll carries. They also
 * check how replies and failures set lastPingAt, lastError and the log: error statuses, bodies
 * held back, slow replies, a token that cannot be a header, blocked jobs and malformed replies.
 * Poll headers are looked up by lower-case name.
 */
#include "support/bridge_fixture.hpp"

namespace orvane::bridge::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DaemonPolling : public BridgeFixture {};

TEST_F(DaemonPolling, FirstPollAtOnceThenEveryTwoSeconds) {
    const auto started = Clock::now();
    ASSERT_TRUE(start({}, " tunnel with spaces "));
    ASSERT_TRUE(service->wait_for_polls(3));
    const auto polls = service->polls();
    EXPECT_LT(polls[0].at - started, 1500ms);
    // 1900 ms leaves tolerance below the two-second interval.
    EXPECT_GE(polls[1].at - polls[0].at, 1900ms);
    EXPECT_GE(polls[2].at - polls[1].at, 1900ms);

    const auto& poll = polls[0];
    // The tunnel id goes into the body unchanged, leading and trailing spaces included.
    EXPECT_EQ(poll.body, R"({"action":"poll","tunnelId":" tunnel with spaces "})");
    EXPECT_EQ(poll.headers.find("authorization")->second, std::string("Bearer ") + test_token);
    EXPECT_EQ(poll.headers.find("content-type")->second, "application/json");
    EXPECT_EQ(poll.headers.find("accept")->second, "*/*");
    EXPECT_EQ(poll.headers.count("user-agent"), 0u);
    EXPECT_EQ(poll.headers.count("accept-encoding"), 0u);
    EXPECT_TRUE(eventually([](const auto& s) { return s["lastPingAt"].is_number() && s["lastError"].is_null(); }));
}

// The 401 sets lastError and leaves lastPingAt unset. The next reply has status 200 but a body
// that is not JSON. It still clears lastError and records the ping, and it writes no log line, as
// the count of two shows.
TEST_F(DaemonPolling, ErrorStatusSetsLastErrorUntilTheNextSuccess) {
    service->queue_poll_reply({401, R"({"error":"nope"})"});
    service->queue_poll_reply({200, "this is not json"});
    ASSERT_TRUE(start({}));
    const std::string text = "Bridge poll returned HTTP 401 Unauthorized";
    EXPECT_TRUE(eventually([&](const auto& s) {
        return s["lastError"] == text && s["lastPingAt"].is_null() && has_log(s, "error", text);
    }));
    EXPECT_TRUE(eventually([](const auto& s) { return s["lastError"].is_null() && s["lastPingAt"].is_number(); }));
    EXPECT_EQ(bridge_status(manager).logs.size(), 2u); // the start line and the one error line
}

// hold_body sends the status but keeps the body back. The ping is recorded from the status alone,
// and stopping while the body is pending keeps last_ping_at.
TEST_F(DaemonPolling, PingLandsWithTheStatusBeforeTheBodyAndSurvivesAStopDuringIt) {
    service->queue_poll_reply({.status = 200, .body = R"({"job":null})", .hold_body = true});
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(service->wait_for_polls(1));
    EXPECT_TRUE(eventually([](const auto& s) { return s["lastPingAt"].is_number() && s["lastError"].is_null(); }));
    EXPECT_EQ(service->polls().size(), 1u); // still reading the first reply's body
    stop_and_wait();
    EXPECT_TRUE(bridge_status(manager).last_ping_at.has_value());
}

// The job inside the held body cannot start until the body is released, although the ping is
// already recorded.
TEST_F(DaemonPolling, PingWaitsForNoBodyAndTheJobFollowsIt) {
    service->queue_poll_reply(
        {.status = 200, .body = R"({"job":{"id":"j","target":"http://127.0.0.1:1"}})", .hold_body = true});
    ASSERT_TRUE(start({}));
    EXPECT_TRUE(eventually([](const auto& s) { return s["lastPingAt"].is_number(); }));
    EXPECT_TRUE(service->completes().empty());
    service->release_held_bodies();
    ASSERT_TRUE(service->wait_for_completes(1));
    EXPECT_EQ(service->completes()[0].json["jobId"], "j");
}

TEST_F(DaemonPolling, UnknownStatusGetsThePlaceholderPhrase) {
    service->queue_poll_reply({599, ""});
    ASSERT_TRUE(start({}));
    EXPECT_TRUE(eventually(
        [](const auto& s) { return s["lastError"] == "Bridge poll returned HTTP 599 <unknown status code>"; }));
}

TEST_F(DaemonPolling, ReplyHeldPastTwentySecondsFailsAndPollingGoesOn) {
    // The reply is held for 25 s, longer than the daemon waits, so the poll fails as a sending
    // error. A second poll must still follow, which is why the wait allows 40 s.
    service->queue_poll_reply({200, R"({"job":null})", 25s});
    ASSERT_TRUE(start({}));
    const std::string text = "Poll failed: error sending request for url (" + endpoint + ")";
    EXPECT_TRUE(eventually([&](const auto& s) { return s["lastError"] == text && has_log(s, "error", text); }, 40s));
    EXPECT_TRUE(service->wait_for_polls(2));
}

TEST_F(DaemonPolling, TokenThatCannotBeAHeaderFailsEveryPoll) {
    // A token holding byte 0x01 cannot go into a header, so no poll reaches the service.
    ASSERT_TRUE(start({}, "t", "tok\x01"));
    EXPECT_TRUE(eventually([](const auto& s) { return s["lastError"] == "Poll failed: builder error"; }));
    EXPECT_TRUE(service->polls().empty());
}

// One job's path lacks a leading slash and the other's target is not allowlisted; both are refused
// without contacting the target. The refusal is sent with the bearer token and has no
// resultStatus. The next poll comes within 1.5 s of it, sooner than the regular interval. Refusals
// do not count as completed jobs.
TEST_F(DaemonPolling, BlockedJobIsReportedAndTheNextPollFollowsAtOnce) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", "never"));
    service->queue_job(job("j-path", local.url(), {{"path", "api"}}));
    service->queue_job(job("j-target", "http://127.0.0.1:1", {{"path", "/x"}}));
    ASSERT_TRUE(start({local.url()}));
    ASSERT_TRUE(service->wait_for_completes(2));
    ASSERT_TRUE(service->wait_for_polls(3));
    const auto polls = service->polls();
    const auto completes = service->completes();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(completes[i].json["error"], "Target not in local allowedTargets allowlist");
        EXPECT_FALSE(completes[i].json.contains("resultStatus"));
        EXPECT_EQ(completes[i].headers.find("authorization")->second, std::string("Bearer ") + test_token);
        EXPECT_LT(polls[i + 1].at - completes[i].at, 1500ms);
    }
    EXPECT_EQ(completes[0].json["jobId"], "j-path");
    EXPECT_TRUE(eventually([&](const auto& s) {
        return has_log(s, "warn", "Blocked disallowed bridge target: " + local.url()) &&
               has_log(s, "warn", "Blocked disallowed bridge target: http://127.0.0.1:1");
    }));
    EXPECT_TRUE(local.requests().empty());
    EXPECT_EQ(bridge_status(manager).jobs_completed, 0u);
}

// The replies are 200000 levels of nesting, an 8 MiB number, an id with an invalid byte, an
// unterminated IPv6 host and raw NUL bytes. Only one of them produces a complete call, the
// allowlist refusal, and the daemon then forwards the good job normally.
TEST_F(DaemonPolling, HostileRepliesNeitherCrashNorStopTheDaemon) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", "fine"));
    service->queue_poll_reply({200, std::string(200000, '[') + std::string(200000, ']')});
    service->queue_poll_reply({200, "[" + std::string(8 * 1024 * 1024, '1') + "]"});
    service->queue_poll_reply({200, "{\"job\":{\"id\":\"\xFF\",\"target\":\"x\"}}"});
    service->queue_poll_reply({200, R"({"job":{"id":"a","target":"http://[::1","path":"/"}})"});
    service->queue_poll_reply({200, std::string("\0\0\0", 3)});
    service->queue_job(job("good", local.url()));
    ASSERT_TRUE(start({local.url()}));
    ASSERT_TRUE(service->wait_for_completes(2, 60s));
    EXPECT_EQ(service->completes()[0].json["error"], "Target not in local allowedTargets allowlist");
    EXPECT_EQ(service->completes()[1].json["jobId"], "good");
    EXPECT_EQ(service->completes()[1].json["resultBody"], "fine");
}

} // namespace
} // namespace orvane::bridge::testing
