/*
 * Runs the updater library's check, download and install for pages, each on a detached thread, and
 * hands results back through a LoopPost; the threads touch State only by posting to it. Offered
 * releases are kept by resource id, and downloaded packages under the same id until they are
 * installed or closed. One installing flag lets only one download or install run at a time. A
 * combined download-and-install is kept as a job that belongs to no page, which later calls can
 * join. Without ORVANE_FRAMEWORK_HAS_UPDATER, every call refuses with a fixed message and close
 * finds nothing.
 */
#include "framework/detail/facilities/updater/update_worker.hpp"

#include "framework/detail/core/loop_post.hpp"
#include "framework/detail/core/resource_table.hpp"

#include <optional>
#include <thread>
#include <utility>
#include <vector>

#ifdef ORVANE_FRAMEWORK_HAS_UPDATER
#include "updater/updater.hpp"
#endif

namespace orvane::framework::detail {

#ifdef ORVANE_FRAMEWORK_HAS_UPDATER

// Shared by the worker and every thread it starts, each holding a shared_ptr, so a thread that
// finishes after the worker is destroyed still has a State to post to.
struct UpdateWorker::State {
    updater::UpdaterConfig config;
    // Releases on offer, by resource id. An entry lives until close, and start_work and install
    // both require it.
    std::map<std::uint64_t, updater::Update> updates;
    // Downloaded packages, kept only for ids still in updates; install moves a package out of this
    // map.
    std::map<std::uint64_t, std::shared_ptr<updater::DownloadedUpdate>> downloaded;
    // Set from the start of a download, install or download-and-install until its result is posted
    // back, so any one of these blocks the others.
    bool installing = false;

    // The download-and-install that runs, or has succeeded and waits for the program to restart. It belongs to no
    // page: a page that comes back after its renderer ended joins it rather than starting a second one.
    struct InstallJob {
        updater::Update update;
        bool done = false;
        // What the download has reported so far, for a page that joins late.
        bool started = false;
        // Null when the download reported no content length.
        std::optional<std::uint64_t> total;
        // Running sum of the chunk lengths, replayed to a late joiner as one Progress event.
        std::uint64_t received = 0;
        // Each waiter's progress listener and its responder; all of them are answered together
        // when the job ends.
        std::vector<std::pair<std::function<void(Json)>, Respond>> waiters;
    };
    std::optional<InstallJob> install_job;

    // How workers hand their results back; closed when the worker goes.
    LoopPost loop;

    // The threads use this for every change to State.
    void post(std::function<void()> work) { loop.post(std::move(work)); }
};

// Starts from the library defaults and overrides only what the context sets: the first of the
// configured endpoints, the public key and the program version.
UpdateWorker::UpdateWorker(const AppContext& context) : state_(std::make_shared<State>()) {
    state_->config = updater::default_config();
    if (!context.plugins.updater_endpoints.empty()) {
        state_->config.endpoint = updater::endpoint_for_this_platform(context.plugins.updater_endpoints.front());
    }
    if (!context.plugins.updater_pubkey.empty()) {
        state_->config.pubkey = context.plugins.updater_pubkey;
    }
    if (!context.identity.version.empty()) {
        state_->config.current_version = context.identity.version;
    }
}

UpdateWorker::~UpdateWorker() {
    state_->loop.close();
}

namespace {

// A missing date or body is sent as null.
Json update_record(std::uint64_t rid, const updater::Update& update) {
    return Json{{"rid", rid},
                {"currentVersion", update.current_version},
                {"version", update.version},
                {"date", update.date ? Json(*update.date) : Json()},
                {"body", update.body ? Json(*update.body) : Json()}};
}

} // namespace

void UpdateWorker::check(Respond respond) {
    // While an install runs or after it succeeded, the release on offer is the one being installed.
    if (state_->install_job) {
        // Gives the job's release a fresh rid without contacting the server, so a returning page
        // can pass that rid to download_and_install and join the job.
        const auto rid = next_resource_id();
        state_->updates.emplace(rid, state_->install_job->update);
        auto record = update_record(rid, state_->install_job->update);
        record["installState"] = state_->install_job->done ? "done" : "running";
        return respond(true, std::move(record));
    }
    // The thread gets its own copy of config and reads nothing else from State; the rid is
    // assigned only once the result is back through the loop.
    std::thread([state = state_, config = state_->config, respond = std::move(respond)]() mutable {
        auto result = updater::check(config);
        state->post([state, result = std::move(result), respond = std::move(respond)] {
            if (!result) {
                respond(false, Json(result.error()));
                return;
            }
            // A successful check that finds no newer release answers null.
            if (!*result) {
                respond(true, Json());
                return;
            }
            const auto& update = **result;
            const auto rid = next_resource_id();
            state->updates.emplace(rid, update);
            respond(true, update_record(rid, update));
        });
    }).detach();
}

namespace {

updater::ProgressFn progress_poster(const std::shared_ptr<UpdateWorker::State>& state,
                                    std::function<void(Json)> progress) {
    // Runs on the download thread. It only builds the message and posts it, so the listener runs
    // through the loop.
    return [state, progress = std::move(progress)](const updater::DownloadEvent& event) {
        Json message;
        switch (event.kind) {
        case updater::DownloadEvent::Kind::Started:
            message = {{"event", "Started"},
                       {"data", {{"contentLength", event.content_length ? Json(*event.content_length) : Json()}}}};
            break;
        case updater::DownloadEvent::Kind::Progress:
            message = {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
            break;
        case updater::DownloadEvent::Kind::Finished:
            message = {{"event", "Finished"}};
            break;
        }
        state->post([progress, message] {
            if (progress) {
                progress(message);
            }
        });
    };
}

} // namespace

bool UpdateWorker::start_work(std::uint64_t rid, const Respond& respond) {
    // Checked in this order: an unknown or closed rid, then a running download or install, then a
    // finished install that awaits restart. Only when all three pass is installing set, and the
    // caller must then start the thread.
    if (!state_->updates.contains(rid)) {
        respond(false, Json("The update is no longer available; check for updates again."));
        return false;
    }
    if (state_->installing) {
        respond(false, Json("An update is already being installed."));
        return false;
    }
    if (state_->install_job) {
        respond(false, Json("The update has been installed; it takes effect when the program restarts."));
        return false;
    }
    state_->installing = true;
    return true;
}

bool UpdateWorker::join_install(std::uint64_t rid, const std::function<void(Json)>& progress, const Respond& respond) {
    auto& job = state_->install_job;
    const auto offered = state_->updates.find(rid);
    // Joins only when a job exists and the rid offers the same version, as the rid that check
    // hands out during the job does. Otherwise the caller goes on to start_work, which refuses
    // while the job runs or after it succeeded.
    if (!job || offered == state_->updates.end() || offered->second.version != job->update.version) {
        return false;
    }
    if (job->done) {
        respond(true, Json());
        return true;
    }
    // A late joiner first hears Started and then, if bytes have arrived, one Progress carrying the
    // total. For example, chunks of 100 and 250 are replayed as a single chunkLength of 350.
    if (job->started && progress) {
        progress(Json{{"event", "Started"}, {"data", {{"contentLength", job->total ? Json(*job->total) : Json()}}}});
        if (job->received > 0) {
            progress(Json{{"event", "Progress"}, {"data", {{"chunkLength", job->received}}}});
        }
    }
    job->waiters.emplace_back(progress, respond);
    return true;
}

void UpdateWorker::download_and_install(std::uint64_t rid, std::function<void(Json)> progress, Respond respond) {
    if (join_install(rid, progress, respond) || !start_work(rid, respond)) {
        return;
    }
    // The job is created before the thread starts, so a call that arrives meanwhile can join it.
    auto& job = state_->install_job.emplace();
    job.update = state_->updates.at(rid);
    job.waiters.emplace_back(std::move(progress), std::move(respond));
    // Every page that waits for the install hears its progress and its end.
    const auto to_waiters = [state = state_](Json message) {
        // Records the download's progress in the job before passing each message to every waiter.
        auto& job = *state->install_job;
        const auto& event = message["event"];
        if (event == "Started") {
            job.started = true;
            const auto& length = message["data"]["contentLength"];
            job.total = length.is_number() ? std::optional(length.get<std::uint64_t>()) : std::nullopt;
        } else if (event == "Progress") {
            job.received += message["data"]["chunkLength"].get<std::uint64_t>();
        }
        for (const auto& [listener, answer] : job.waiters) {
            if (listener) {
                listener(message);
            }
        }
    };
    std::thread([state = state_, config = state_->config, update = job.update,
                 report = progress_poster(state_, to_waiters)]() mutable {
        auto result = updater::download_and_install(config, update, report);
        state->post([state, result = std::move(result)] {
            state->installing = false;
            // Waiters are taken out before the job may be reset, because the reset destroys them
            // along with the job.
            auto waiters = std::exchange(state->install_job->waiters, {});
            if (result) {
                // A successful job stays, marked done, so later checks offer its release and
                // joiners are answered at once. A failed job is dropped so that a new attempt can
                // start.
                state->install_job->done = true;
            } else {
                state->install_job.reset();
            }
            for (const auto& [listener, answer] : waiters) {
                result ? answer(true, Json()) : answer(false, Json(result.error()));
            }
        });
    }).detach();
}

void UpdateWorker::download(std::uint64_t rid, std::function<void(Json)> progress, Respond respond) {
    if (!start_work(rid, respond)) {
        return;
    }
    std::thread([state = state_, rid, config = state_->config, update = state_->updates.at(rid),
                 report = progress_poster(state_, std::move(progress)), respond = std::move(respond)]() mutable {
        auto result = updater::download(config, update, report);
        // Null when the download failed; the error string travels separately.
        auto package = result ? std::make_shared<updater::DownloadedUpdate>(std::move(*result)) : nullptr;
        state->post(
            [state, rid, package, error = result ? std::string() : result.error(), respond = std::move(respond)] {
                state->installing = false;
                if (!package) {
                    return respond(false, Json(error));
                }
                // A handle closed meanwhile takes its package with it.
                if (state->updates.contains(rid)) {
                    state->downloaded[rid] = package;
                }
                // The caller is answered with success even when its handle was closed meanwhile
                // and the package was dropped.
                respond(true, Json());
            });
    }).detach();
}

void UpdateWorker::install(std::uint64_t rid, Respond respond) {
    if (!state_->updates.contains(rid)) {
        return respond(false, Json("The update is no longer available; check for updates again."));
    }
    const auto found = state_->downloaded.find(rid);
    if (found == state_->downloaded.end()) {
        return respond(false, Json("The update has not been downloaded yet; download it first."));
    }
    if (state_->installing) {
        return respond(false, Json("An update is already being installed."));
    }
    state_->installing = true;
    // The package leaves the map before the thread starts. A second install of the same rid is
    // therefore told to download first, and after a failed install the package must be downloaded
    // again.
    auto package = std::move(found->second);
    state_->downloaded.erase(found);
    std::thread([state = state_, package = std::move(package), respond = std::move(respond)]() mutable {
        auto result = updater::install(std::move(*package));
        state->post([state, result = std::move(result), respond = std::move(respond)] {
            state->installing = false;
            result ? respond(true, Json()) : respond(false, Json(result.error()));
        });
    }).detach();
}

bool UpdateWorker::close(std::uint64_t rid) {
    // Drops any downloaded package along with the handle, and returns true only if the rid was on
    // offer. A running install job is left untouched.
    state_->downloaded.erase(rid);
    return state_->updates.erase(rid) > 0;
}

#else

// Empty state for builds without the updater; each call below answers with the same refusal.
struct UpdateWorker::State {};

UpdateWorker::UpdateWorker(const AppContext&) : state_(std::make_shared<State>()) {}
UpdateWorker::~UpdateWorker() = default;

void UpdateWorker::check(Respond respond) {
    respond(false, Json("The updater is not part of this build."));
}

void UpdateWorker::download_and_install(std::uint64_t, std::function<void(Json)>, Respond respond) {
    respond(false, Json("The updater is not part of this build."));
}

void UpdateWorker::download(std::uint64_t, std::function<void(Json)>, Respond respond) {
    respond(false, Json("The updater is not part of this build."));
}

void UpdateWorker::install(std::uint64_t, Respond respond) {
    respond(false, Json("The updater is not part of this build."));
}

bool UpdateWorker::close(std::uint64_t) {
    return false;
}

#endif

} // namespace orvane::framework::detail
