/*
 * Tests that run the bridge daemon end to end and check how it forwards a polled job to a local
 * target and reports back. Each test starts a local server (a raw HTTP server, or an httplib TLS
 * server), queues jobs on the fixture's fake service, starts the bridge with an allowlist and
 * waits for the complete calls. The tests then check the complete call's fields, the request line
 * and headers the target saw, and the status snapshot's log lines and counters. The cases cover
 * error statuses, sending and builder errors, redirects, a proxy from the environment, broken
 * bodies and a stop during a request.
 */
#include "support/bridge_fixture.hpp"
#include "support/tunnel_proxy.hpp"

#include <cstdlib>
#include <httplib.h>
#include <thread>

namespace orvane::bridge::testing {
namespace {

using namespace std::chrono_literals;

class DaemonForwarding : public BridgeFixture {
protected:
    // Runs one job against the allowed targets and returns its complete call.
    nlohmann::json run_job(const nlohmann::json& the_job, std::vector<std::string> targets) {
        // The job is queued before start, so it is already waiting when the daemon starts polling.
        service->queue_job(the_job);
        EXPECT_TRUE(start(std::move(targets)));
        EXPECT_TRUE(service->wait_for_completes(1, 40s));
        const auto completes = service->completes();
        // A null value stands in when no complete call arrived, so the caller's comparisons fail
        // instead of indexing an empty list.
        return completes.empty() ? nlohmann::json() : completes[0].json;
    }

    // Returns everything before the first CRLF, which is the request line, e.g. "GET / HTTP/1.1".
    static std::string head_line(const std::string& request) { return request.substr(0, request.find("\r\n")); }
    static bool has_header_line(const std::string& request, const std::string& line) {
        return request.find("\r\n" + line + "\r\n") != std::string::npos;
    }
};

TEST_F(DaemonForwarding, ForwardedJobReportsStatusCountAndLogLine) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", "hello"));
    const auto result = run_job(job("j1", local.url() + "//"), {local.url()});
    EXPECT_EQ(result, nlohmann::json::parse(R"({"action":"complete","jobId":"j1","resultBody":"hello",)"
                                            R"("resultStatus":200,"tunnelId":"tunnel-1"})"));
    const std::string line = "Forwarded GET -> " + local.url() + "/ (200)";
    EXPECT_TRUE(eventually([&](const auto& s) { return s["jobsCompleted"] == 1 && has_log(s, "info", line); }));

    const std::string request = local.requests().at(0);
    EXPECT_EQ(head_line(request), "GET / HTTP/1.1");
    EXPECT_TRUE(has_header_line(request, "Accept: */*"));
    EXPECT_EQ(request.find("User-Agent"), std::string::npos);
    EXPECT_EQ(request.find("Accept-Encoding"), std::string::npos);
    EXPECT_EQ(request.find(test_token), std::string::npos);
    EXPECT_EQ(request.find("Authorization"), std::string::npos);
}

// A 404 from the target is still a forwarded job: its status and body go back, and jobsCompleted
// counts it.
TEST_F(DaemonForwarding, ErrorStatusStillCountsAsForwarded) {
    RawHttpServer local(RawHttpServer::reply(404, "Not Found", "missing"));
    const auto result = run_job(job("j", local.url(), {{"path", "/nope"}}), {local.url()});
    EXPECT_EQ(result["resultStatus"], 404);
    EXPECT_EQ(result["resultBody"], "missing");
    EXPECT_TRUE(eventually([&](const auto& s) {
        return s["jobsCompleted"] == 1 && has_log(s, "info", "Forwarded GET -> " + local.url() + "/nope (404)");
    }));
}

// A 500 from the service's complete endpoint neither holds the job back from the count nor sets
// lastError.
TEST_F(DaemonForwarding, FailedCompleteCallStillCountsTheJob) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", "x"));
    service->set_complete_status(500);
    run_job(job("j", local.url()), {local.url()});
    EXPECT_TRUE(eventually([&](const auto& s) {
        return s["jobsCompleted"] == 1 && s["lastError"].is_null() &&
               has_log(s, "info", "Forwarded GET -> " + local.url() + "/ (200)");
    }));
}

// The error text shows the path resolved ("/a/../x" becomes "/x"), while the error log keeps the
// path as the job gave it. A failed send is not counted as completed and leaves last_error unset.
TEST_F(DaemonForwarding, RefusedConnectionGivesTheFailedFormWithTheNormalisedUrl) {
    const std::string target = "http://127.0.0.1:" + std::to_string(closed_port());
    const auto result = run_job(job("j", target, {{"path", "/a/../x"}}), {target});
    const std::string error = "error sending request for url (" + target + "/x)";
    EXPECT_EQ(result,
              nlohmann::json({{"action", "complete"}, {"error", error}, {"jobId", "j"}, {"tunnelId", "tunnel-1"}}));
    EXPECT_TRUE(
        eventually([&](const auto& s) { return has_log(s, "error", "Target error " + target + "/a/../x: " + error); }));
    const BridgeStatus status = bridge_status(manager);
    EXPECT_EQ(status.jobs_completed, 0u);
    EXPECT_FALSE(status.last_error);
}

TEST_F(DaemonForwarding, RedirectIsNotFollowed) {
    RawHttpServer elsewhere(RawHttpServer::reply(200, "OK", "followed"));
    // elsewhere is also allowlisted, so only the redirect rule keeps it from being requested.
    RawHttpServer local(RawHttpServer::reply(302, "Found", "", "Location: " + elsewhere.url() + "/\r\n"));
    const auto result = run_job(job("j", local.url()), {local.url(), elsewhere.url()});
    EXPECT_EQ(result["resultStatus"], 302);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(DaemonForwarding, JobHeadersBodyAndMethodReachTheService) {
    RawHttpServer local(RawHttpServer::reply(201, "Created", "{}"));
    service->queue_job(job(
        "own-type", local.url(),
        {{"method", "post"},
         {"path", "/p?q=1"},
         {"headers", {{"X-Trace", "abc"}, {"content-type", "text/plain"}, {"X-Empty", ""}, {"Accept", "text/html"}}},
         {"body", {{"b", 1}, {"a", 2}}}}));
    service->queue_job(job("json-type", local.url(), {{"method", "put"}, {"body", {1, 2}}}));
    service->queue_job(job("bad-method", local.url(), {{"method", "get it"}}));
    ASSERT_TRUE(start({local.url()}));
    ASSERT_TRUE(service->wait_for_completes(3, 40s));
    const auto requests = local.requests();
    ASSERT_EQ(requests.size(), 3u);

    EXPECT_EQ(head_line(requests[0]), "POST /p?q=1 HTTP/1.1");
    EXPECT_TRUE(has_header_line(requests[0], "X-Trace: abc"));
    EXPECT_TRUE(has_header_line(requests[0], "X-Empty:"));
    EXPECT_TRUE(has_header_line(requests[0], "Accept: text/html"));
    EXPECT_EQ(requests[0].find("*/*"), std::string::npos);
    EXPECT_TRUE(has_header_line(requests[0], "content-type: text/plain"));
    EXPECT_EQ(requests[0].find("application/json"), std::string::npos);
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\n{\"a\":2,\"b\":1}"));

    EXPECT_EQ(head_line(requests[1]), "PUT / HTTP/1.1");
    EXPECT_TRUE(has_header_line(requests[1], "Content-Type: application/json"));
    EXPECT_TRUE(requests[1].ends_with("\r\n\r\n[1,2]"));

    EXPECT_EQ(head_line(requests[2]), "GET / HTTP/1.1");
    EXPECT_TRUE(eventually([&](const auto& s) {
        return has_log(s, "info", "Forwarded POST -> " + local.url() + "/p?q=1 (201)") &&
               has_log(s, "info", "Forwarded GET IT -> " + local.url() + "/ (201)");
    }));
}

// A header name with a space is refused before any connection is made, so the target sees no
// request.
TEST_F(DaemonForwarding, HeaderThatIsNotATokenIsABuilderError) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", ""));
    const auto result = run_job(job("j", local.url(), {{"headers", {{"Bad Name", "x"}}}}), {local.url()});
    EXPECT_EQ(result["error"], "builder error");
    EXPECT_TRUE(eventually(
        [&](const auto& s) { return has_log(s, "error", "Target error " + local.url() + "/: builder error"); }));
    EXPECT_TRUE(local.requests().empty());
}

// CRLF inside a header value must not reach the wire as an extra header; the job ends with a
// builder error instead.
TEST_F(DaemonForwarding, HeaderValueWithLineBreakIsABuilderError) {
    RawHttpServer local(RawHttpServer::reply(200, "OK", ""));
    const auto result = run_job(job("j", local.url(), {{"headers", {{"X-A", "1\r\nX-Injected: 2"}}}}), {local.url()});
    EXPECT_EQ(result["error"], "builder error");
    EXPECT_TRUE(local.requests().empty());
}

TEST_F(DaemonForwarding, CertificateForAnotherNameIsASendingError) {
    const PrivateNetwork* net = private_network();
    httplib::SSLServer local(net->server_cert.c_str(), net->server_key.c_str());
    local.Get("/",
              [](const httplib::Request&, httplib::Response& response) { response.set_content("x", "text/plain"); });
    const int port = local.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { local.listen_after_bind(); });
    // Waits for the listener to run, so the job is not sent before the server accepts.
    while (!local.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string target = "https://127.0.0.1:" + std::to_string(port);
    const auto result = run_job(job("j", target), {target});
    // The server is stopped before the check, so the serving thread is joined even when the
    // expectation fails.
    local.stop();
    serving.join();
    EXPECT_EQ(result["error"], "error sending request for url (" + target + "/)");
}

TEST_F(DaemonForwarding, ProxyComesFromTheEnvironment) {
    // libproxy uses http_proxy for https too when https_proxy is not set, so the polls pass through it as well.
    RawHttpServer proxy(tunnel_proxy());
    // The target port is closed, so an answer can only have come from the proxy.
    const std::string target = "http://127.0.0.1:" + std::to_string(closed_port());
    setenv("http_proxy", proxy.url().c_str(), 1);
    const auto result = run_job(job("j", target, {{"path", "/p"}}), {target});
    // The variable is cleared right after the job, so later tests do not pick up the proxy.
    unsetenv("http_proxy");
    EXPECT_EQ(result["resultBody"], proxy_answer);
    std::vector<std::string> forwarded;
    for (const auto& request : proxy.requests()) {
        // CONNECT requests are the tunnelled polls; what remains is the forwarded job, sent in
        // absolute form with the full URL.
        if (!head_line(request).starts_with("CONNECT ")) {
            forwarded.push_back(head_line(request));
        }
    }
    EXPECT_EQ(forwarded, std::vector<std::string>{"GET " + target + "/p HTTP/1.1"});
}

TEST_F(DaemonForwarding, InvalidUtf8IsReplaced) {
    // Each invalid byte (0xFF and 0xFE) becomes one U+FFFD, encoded as EF BF BD.
    RawHttpServer local(RawHttpServer::reply(200, "OK", "\xFF\xFEok"));
    const auto result = run_job(job("j", local.url()), {local.url()});
    EXPECT_EQ(result["resultBody"], "\xEF\xBF\xBD\xEF\xBF\xBDok");
}

TEST_F(DaemonForwarding, ConnectionClosedMidBodyKeepsTheStatusWithAnEmptyText) {
    // The reply promises 100 bytes but sends 7 and closes. The status survives, the body text is
    // empty, and the job still counts as completed.
    RawHttpServer local(RawHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"));
    const auto result = run_job(job("j", local.url()), {local.url()});
    EXPECT_EQ(result["resultStatus"], 200);
    EXPECT_EQ(result["resultBody"], "");
    EXPECT_TRUE(eventually([](const auto& s) { return s["jobsCompleted"] == 1; }));
}

TEST_F(DaemonForwarding, ConnectionClosedBeforeAnyResponseIsASendingError) {
    // The server closes without writing anything, so no status exists and the job fails as a
    // sending error.
    RawHttpServer local(RawHttpServer::raw(""));
    const auto result = run_job(job("j", local.url()), {local.url()});
    EXPECT_EQ(result["error"], "error sending request for url (" + local.url() + "/)");
}

TEST_F(DaemonForwarding, EndlessBodyEndsAtTheTimeOutWithAnEmptyText) {
    // The server streams 64 KiB chunks until it is stopped or a write fails. The body therefore
    // never ends, and the daemon's time-out must cut it off.
    RawHttpServer local([](int fd, const std::string&, const std::atomic<bool>& stopping) {
        write_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        const std::string chunk(64 * 1024, 'x');
        while (!stopping && write_all(fd, chunk)) {
        }
    });
    const auto result = run_job(job("j", local.url()), {local.url()});
    EXPECT_EQ(result["resultStatus"], 200);
    EXPECT_EQ(result["resultBody"], "");
}

TEST_F(DaemonForwarding, StopDuringARequestDropsItsResultAndPolling) {
    // The server holds its reply until it is stopped, so the stop below lands while the request is
    // open.
    RawHttpServer local([](int fd, const std::string&, const std::atomic<bool>& stopping) {
        while (!stopping) {
            std::this_thread::sleep_for(20ms);
        }
        write_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    service->queue_job(job("j", local.url()));
    ASSERT_TRUE(start({local.url()}));
    ASSERT_TRUE(local.wait_for_requests(1));
    stop_and_wait();
    const auto polls = service->polls().size();
    // The wait is longer than the two-second poll interval, so any further poll or late complete
    // would show up.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(service->completes().empty());
    EXPECT_EQ(service->polls().size(), polls);
    const BridgeStatus status = bridge_status(manager);
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.logs.back().message, "Bridge daemon stopped");
    EXPECT_EQ(status.jobs_completed, 0u);
}

} // namespace
} // namespace orvane::bridge::testing
