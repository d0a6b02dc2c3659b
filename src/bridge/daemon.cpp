/*
 * Runs the bridge loop on its own thread: poll the service for a job, forward the job to a local
 * target or report it blocked, post the result, wait, and poll again. Each state's handler makes
 * one blocking call and returns the next state, so a stop through the stop token surfaces at
 * whichever wait is under way and ends the loop. Ping time, job count and errors are written to
 * the shared manager state under its lock and reported to the app through the EventSink.
 */
#include "bridge/daemon.hpp"

#include "bridge/curl_transport.hpp"
#include "bridge/job_request.hpp"
#include "bridge/poll_reader.hpp"
#include "bridge/reason_phrase.hpp"
#include "bridge/record_writer.hpp"
#include "bridge/target_policy.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace orvane::bridge {
namespace {

// The daemon's wait points; reading a body happens inside the request that fetches it.
enum class State {
    Polling,        // the poll call; the ping is recorded when its status arrives, then its body is read
    PostingBlocked, // the complete call for a refused job, then the next poll at once
    Forwarding,     // the job's request to the local service, then its complete call
    Pausing,        // the 2 s timer
    Stopped,        // an abort landed at a wait point
};

class BridgeDaemon {
public:
    BridgeDaemon(EventSink& app, BridgeManager manager, DaemonInputs inputs, HttpTransport& http,
                 std::chrono::milliseconds pause, std::stop_token stop)
        : app_(app), manager_(std::move(manager)), inputs_(std::move(inputs)), http_(http), pause_(pause),
          stop_(std::move(stop)), endpoint_(inputs_.base + "/api/bridge") {}

    // Any exception from a step, one rethrown from on_status included, drops the current job and
    // falls back to a pause, so one bad job neither ends polling nor gets forwarded twice.
    void run() {
        State state = State::Polling;
        while (state != State::Stopped) {
            try {
                state = step(state);
            } catch (const std::exception&) {
                // Whatever one job or reply did, the daemon keeps polling.
                job_.reset();
                state = State::Pausing;
            }
        }
    }

private:
    State step(State state) {
        switch (state) {
        case State::Polling:
            return poll();
        case State::PostingBlocked:
            return post_blocked();
        case State::Forwarding:
            return forward();
        case State::Pausing:
            return pause();
        case State::Stopped:
            break;
        }
        return State::Stopped;
    }

    // Every call to the service is a POST of JSON to the same endpoint, with the connector token
    // sent as a bearer token.
    HttpRequest service_call(std::string body) const {
        return HttpRequest{
            "POST",
            endpoint_,
            {{"Authorization", "Bearer " + inputs_.connector_token}, {"Content-Type", "application/json"}},
            std::move(body)};
    }

    void record_poll_failure(std::string text) {
        {
            // The lock is scoped so it is released before push_log runs.
            auto state = manager_.lock();
            state->status.last_error = text;
        }
        push_log(manager_, app_, "error", std::move(text));
    }

    void record_ping() {
        auto state = manager_.lock();
        state->status.last_ping_at = now_ms();
        state->status.last_error.reset();
        emit_status(app_, state->status);
    }

    State poll() {
        bool pinged = false;
        // The ping lands as soon as a 2xx status is in: a body that trickles in, or a stop while it does, must not
        // hold it back.
        const BodyPolicy policy{.only_for_success = true,
                                .keep_bytes = max_poll_reply_bytes,
                                .overflow_is_failure = true,
                                .on_status = [&](std::uint16_t status) {
                                    // Runs from the header callback, before any body is read;
                                    // anything it throws is rethrown by send and caught in run.
                                    if (status >= 200 && status <= 299) {
                                        record_ping();
                                        pinged = true;
                                    }
                                }};
        HttpOutcome outcome = http_.send(service_call(write_poll_request({inputs_.tunnel_id})), policy, stop_);
        if (std::holds_alternative<HttpAborted>(outcome)) {
            return State::Stopped;
        }
        if (const auto* failure = std::get_if<HttpFailure>(&outcome)) {
            record_poll_failure("Poll failed: " + failure->text);
            return State::Pausing;
        }
        auto& response = std::get<HttpResponse>(outcome);
        if (response.status < 200 || response.status > 299) {
            record_poll_failure("Bridge poll returned HTTP " + std::to_string(response.status) + " " +
                                std::string(reason_phrase(response.status)));
            return State::Pausing;
        }
        // The ping is recorded here only if on_status did not record it, so a 2xx reply is
        // recorded once.
        if (!pinged) {
            record_ping();
        }
        // With no body, the reply was cut off, either over max_poll_reply_bytes or by a transfer
        // error after the status. The poll still counts as a ping and simply waits.
        if (!response.body) {
            return State::Pausing;
        }
        auto reply = read_poll_response(*response.body);
        // An unparseable reply and a reply without a job are both treated as idle.
        if (!reply || !reply->job) {
            return State::Pausing;
        }
        job_ = PreparedJob{std::move(*reply->job)};
        // The path and URL are checked before anything is sent to the target; a refused job is
        // still answered, with a blocked result.
        if (!is_safe_job_path(job_->path) || !target_allowed(job_->url, inputs_.allowed_targets)) {
            push_log(manager_, app_, "warn", "Blocked disallowed bridge target: " + job_->payload.target);
            return State::PostingBlocked;
        }
        return State::Forwarding;
    }

    // False when an abort landed while the call was under way.
    bool post_result(BridgeJobResult result) {
        // With keep_bytes 0, none of the reply is kept.
        const BodyPolicy discard{
            .only_for_success = false, .keep_bytes = 0, .overflow_is_failure = false, .on_status = {}};
        // The reply, its status and any failure are discarded: results are never retried.
        return !std::holds_alternative<HttpAborted>(http_.send(service_call(write_job_result(result)), discard, stop_));
    }

    State post_blocked() {
        BridgeJobResult result{job_->payload.id, inputs_.tunnel_id, BlockedResult{}};
        job_.reset();
        // A refused job is answered and polling resumes with no pause.
        return post_result(std::move(result)) ? State::Polling : State::Stopped;
    }

    State forward() {
        // The job leaves job_ before its request is sent, so whatever happens next it is never
        // forwarded again.
        PreparedJob job = std::move(*job_);
        job_.reset();
        // Overflow is not a failure here, so a longer target body is passed on cut to
        // result_text_max_bytes rather than dropped.
        const BodyPolicy keep{.only_for_success = false,
                              .keep_bytes = result_text_max_bytes,
                              .overflow_is_failure = false,
                              .on_status = {}};
        HttpOutcome outcome = http_.send(build_job_request(job), keep, stop_);
        if (std::holds_alternative<HttpAborted>(outcome)) {
            return State::Stopped;
        }
        if (const auto* failure = std::get_if<HttpFailure>(&outcome)) {
            // The failure is reported to the service before it is logged; an abort during that
            // post ends the daemon without the log entry.
            if (!post_result({job.payload.id, inputs_.tunnel_id, FailedResult{failure->text}})) {
                return State::Stopped;
            }
            push_log(manager_, app_, "error", "Target error " + job.url + ": " + failure->text);
            return State::Pausing;
        }
        const auto& response = std::get<HttpResponse>(outcome);
        // A response without a body, as after a transfer error, is reported with empty text and
        // its status.
        std::string text = response.body ? result_text(*response.body) : std::string();
        if (!post_result({job.payload.id, inputs_.tunnel_id, ForwardedResult{std::move(text), response.status}})) {
            return State::Stopped;
        }
        {
            auto state = manager_.lock();
            // Counted only once the result post was not aborted, whatever status the target
            // returned.
            ++state->status.jobs_completed;
        }
        push_log(manager_, app_, "info",
                 "Forwarded " + job.method_text + " -> " + job.url + " (" + std::to_string(response.status) + ")");
        return State::Pausing;
    }

    State pause() {
        std::mutex mutex;
        std::condition_variable_any timer;
        std::unique_lock lock(mutex);
        // The predicate is always false, so the wait ends only at the timeout or a stop, never on
        // a spurious wake-up.
        timer.wait_for(lock, stop_, pause_, [] { return false; });
        return stop_.stop_requested() ? State::Stopped : State::Polling;
    }

    EventSink& app_;
    BridgeManager manager_;
    const DaemonInputs inputs_;
    HttpTransport& http_;
    const std::chrono::milliseconds pause_;
    std::stop_token stop_;
    const std::string endpoint_;
    std::optional<PreparedJob> job_;
};

} // namespace

void run_bridge_daemon(EventSink& app, BridgeManager manager, DaemonInputs inputs, HttpTransport& http,
                       std::chrono::milliseconds pause, std::stop_token stop) {
    // Returns only once a stop has been seen at one of the wait points.
    BridgeDaemon(app, std::move(manager), std::move(inputs), http, pause, std::move(stop)).run();
}

std::unique_ptr<DaemonTask> spawn_bridge_daemon(EventSink& app, BridgeManager manager, DaemonInputs inputs,
                                                DaemonSettings settings) {
    // completion is shared with the thread and marked when the thread's work ends, whether the
    // daemon ran or the client could not be created.
    auto completion = std::make_shared<TaskCompletion>();
    // app is captured by reference, so it must outlive the thread.
    std::jthread thread([&app, manager = std::move(manager), inputs = std::move(inputs), settings,
                         completion](std::stop_token stop) mutable {
        // Without a client the daemon cannot run; the status stays as bridge_start left it.
        if (auto client = CurlTransport::create(settings.client)) {
            run_bridge_daemon(app, std::move(manager), std::move(inputs), **client, settings.pause, stop);
        }
        completion->mark_finished();
    });
    return std::make_unique<DaemonTask>(std::move(thread), std::move(completion));
}

} // namespace orvane::bridge
