// Figures of the bridge daemon over loopback HTTP: its own time per forwarded job, its cost while idle-polling,
// and its peak memory when a local service answers with a 50 MB body.
#include "bridge/curl_transport.hpp"
#include "bridge/daemon.hpp"
#include "process_memory.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace orvane::bridge;
using Clock = std::chrono::steady_clock;

namespace {

// Drops each event the daemon emits and only counts it, so that handling events adds as little as
// possible to the daemon's measured time and memory.
class NullSink final : public EventSink {
public:
    void emit(std::string_view, const nlohmann::ordered_json&) override { ++count; }
    std::atomic<std::size_t> count{0};
};

using orvane::bench::reset_peak_rss;
using orvane::bench::status_kib;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Takes the values by copy so sorting leaves the caller's vector alone. The index is p times the
// count, truncated and clamped to the last element: with 500 values, p 0.5 picks index 250 and p
// 0.9 picks index 450. An empty vector gives 0.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// A loopback httplib server on a free port, run on its own thread. The destructor stops it before
// joining, because listen_after_bind only returns once stop has been called.
struct Server {
    httplib::Server http;
    std::thread thread;
    int port = 0;

    void start() {
        // Without it the stand-ins' split writes meet delayed ACKs and every answer waits 40 ms.
        http.set_tcp_nodelay(true);
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // Waits until the listening thread is up, so a caller's first request does not race it.
        while (!http.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Server() {
        http.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// The service side: hands out `jobs` jobs, then none; notes when each poll answer left and each result arrived.
struct Service {
    // Guards answered, completed and jobs_left. The handler runs on the server's threads while the
    // bench thread reads these fields.
    Server server;
    std::mutex mutex;
    std::vector<Clock::time_point> answered;
    std::vector<Clock::time_point> completed;
    std::size_t jobs_left = 0;
    std::string target;
    std::atomic<std::size_t> polls{0};

    void start() {
        server.http.Post("/api/bridge", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            // Any body that contains the quoted word poll counts as a poll, and every other POST
            // counts as a job result. The baseline's complete calls therefore also land in
            // completed.
            if (request.body.find("\"poll\"") != std::string::npos) {
                ++polls;
                if (jobs_left > 0) {
                    --jobs_left;
                    response.set_content(nlohmann::json{{"job", {{"id", "j"}, {"target", target}}}}.dump(),
                                         "application/json");
                    // The time is taken after the reply is set but before it is sent. It marks
                    // when the job left the service for the daemon.
                    answered.push_back(Clock::now());
                    return;
                }
                response.set_content(R"({"job":null})", "application/json");
                return;
            }
            completed.push_back(Clock::now());
            response.set_content("{}", "application/json");
        });
        server.start();
    }
};

// The daemon thread writes cpu_seconds itself after its loop returns. It may be read only after
// the thread has been joined.
struct Running {
    std::jthread thread;
    double cpu_seconds = 0;
};

void start_daemon(Running& running, EventSink& sink, BridgeManager manager, DaemonInputs inputs, HttpTransport& http,
                  std::chrono::milliseconds pause) {
    // manager and inputs are copied into the thread. sink, http and running are captured by
    // reference, so they must outlive the join.
    running.thread = std::jthread([&, manager, inputs](std::stop_token stop) {
        run_bridge_daemon(sink, manager, inputs, http, pause, stop);
        timespec cpu{};
        // CLOCK_THREAD_CPUTIME_ID is read on the daemon thread itself, so the figure is that
        // thread's whole CPU time over the run.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        running.cpu_seconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    });
}

void forwarded_job_overhead(std::size_t jobs) {
    Server local;
    std::mutex local_mutex;
    std::vector<double> local_us;
    // Records only the handler's own time. The baseline's requests fill the first jobs entries and
    // the daemon's the rest, which is why the overhead loop reads local_us[jobs + i].
    local.http.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        const auto begin = Clock::now();
        response.set_content("ok", "text/plain");
        std::lock_guard lock(local_mutex);
        local_us.push_back(micros(Clock::now() - begin));
    });
    local.start();
    Service service;
    service.target = local.url();
    service.jobs_left = jobs;
    service.start();

    // Baseline: two requests over reused loopback connections with the same client settings.
    auto client = CurlTransport::create();
    std::vector<double> baseline;
    // Each round makes the same two hops the daemon makes per job, a GET to the local service and
    // a POST to the service, over a reused client.
    for (std::size_t i = 0; i < jobs; ++i) {
        const auto begin = Clock::now();
        client.value()->send({"GET", local.url() + "/", {}, std::nullopt}, {}, {});
        client.value()->send({"POST",
                              service.server.url() + "/api/bridge",
                              {{"Content-Type", "application/json"}},
                              std::string(R"({"action":"complete"})")},
                             {}, {});
        baseline.push_back(micros(Clock::now() - begin));
    }
    {
        // Drops the baseline's completions so that the daemon's i-th completion sits at index i,
        // next to its i-th answer.
        std::lock_guard lock(service.mutex);
        service.completed.clear();
    }

    NullSink sink;
    BridgeManager manager;
    auto http = CurlTransport::create();
    Running daemon;
    // A pause of zero lets the daemon poll again at once after each job, so the jobs run back to
    // back.
    start_daemon(daemon, sink, manager, {service.server.url(), "token", "t", {local.url()}}, **http,
                 std::chrono::milliseconds(0));
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(service.mutex);
        if (service.completed.size() >= jobs) {
            break;
        }
    }
    // Stops the daemon once every job has completed. It must be joined before completed and
    // answered are read without the lock.
    daemon.thread.request_stop();
    daemon.thread.join();

    std::vector<double> overhead;
    for (std::size_t i = 0; i < jobs; ++i) {
        // Pairs the i-th poll answer with the i-th complete call and subtracts the local service's
        // time for that job.
        overhead.push_back(micros(service.completed[i] - service.answered[i]) - local_us[jobs + i]);
    }
    std::printf("forwarded job, poll answer to complete call minus local service time (%zu jobs):\n", jobs);
    std::printf("  daemon   median %.0f us, p90 %.0f us\n", percentile(overhead, 0.5), percentile(overhead, 0.9));
    std::printf("  baseline median %.0f us, p90 %.0f us (two loopback requests, same client settings)\n",
                percentile(baseline, 0.5), percentile(baseline, 0.9));
}

// The service has no jobs here, so every poll gets a null job. CPU share is cpu_seconds × 100 /
// duration: 5 ms over 10 s gives 0.05 %.
void idle_polling(std::chrono::seconds duration) {
    Service service;
    service.start();
    NullSink sink;
    BridgeManager manager;
    auto http = CurlTransport::create();
    const long rss_before = status_kib("VmRSS");
    Running daemon;
    start_daemon(daemon, sink, manager, {service.server.url(), "token", "t", {}}, **http, std::chrono::seconds(2));
    std::this_thread::sleep_for(duration);
    const long rss_during = status_kib("VmRSS");
    daemon.thread.request_stop();
    daemon.thread.join();
    std::printf("idle polling for %lld s: %zu polls, daemon thread CPU %.2f ms (%.4f %% of one core), RSS +%ld KiB\n",
                static_cast<long long>(duration.count()), service.polls.load(), daemon.cpu_seconds * 1000,
                daemon.cpu_seconds * 100 / static_cast<double>(duration.count()), rss_during - rss_before);
}

void large_body(std::size_t bytes) {
    // Streamed from one small buffer, so the growth measured is the daemon's and not the local service's.
    const std::string chunk(64 * 1024, 'x');
    Server local;
    local.http.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(bytes, "text/plain",
                                      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          (void)offset;
                                          // Ignores the offset and writes at most one 64 KiB chunk
                                          // per call. httplib calls again until the declared size
                                          // has been sent.
                                          return sink.write(chunk.data(), std::min(length, chunk.size()));
                                      });
    });
    local.start();
    Service service;
    service.target = local.url();
    service.jobs_left = 1;
    service.start();
    NullSink sink;
    BridgeManager manager;
    auto http = CurlTransport::create();
    // Restarts VmHWM from the current size, so the later difference is only the peak growth while
    // the daemon forwards the body.
    reset_peak_rss();
    const long before = status_kib("VmHWM");
    Running daemon;
    start_daemon(daemon, sink, manager, {service.server.url(), "token", "t", {local.url()}}, **http,
                 std::chrono::milliseconds(2000));
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(service.mutex);
        // With only one job handed out, the first completion ends the forwarding.
        if (!service.completed.empty()) {
            break;
        }
    }
    // The peak is read before the daemon is stopped, so teardown cannot affect it.
    const long peak = status_kib("VmHWM");
    daemon.thread.request_stop();
    daemon.thread.join();
    std::printf("%zu MB response body: peak RSS grew by %ld KiB while forwarding it\n", bytes / 1000000, peak - before);
}

} // namespace

int main() {
    forwarded_job_overhead(500);
    idle_polling(std::chrono::seconds(10));
    large_body(50'000'000);
}
