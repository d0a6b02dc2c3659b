#pragma once

#include "framework/app_context.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orvane::framework::detail {

// The work behind the updater facility's keys (updater.cpp): the network and disk work runs on a worker thread;
// answers and progress come back on the event-loop thread.
class UpdateWorker {
public:
    explicit UpdateWorker(const AppContext& context);
    ~UpdateWorker();

    // While a download-and-install runs or after it has succeeded, answers that release at once, with its
    // "installState" ("running" or "done"), so a page that comes back learns of it.
    void check(Respond respond);
    // Joins the download-and-install of the same release when one runs (or answers at once when it has succeeded).
    void download_and_install(std::uint64_t rid, std::function<void(Json)> progress, Respond respond);
    // Downloads and verifies the update `rid` stands for and keeps it with that id until `install`.
    void download(std::uint64_t rid, std::function<void(Json)> progress, Respond respond);
    void install(std::uint64_t rid, Respond respond);
    // Drops an update handle (and a package downloaded for it); false for an unknown id.
    bool close(std::uint64_t rid);

    struct State;

private:
    // false (after answering) when `rid` is unknown or other update work runs.
    bool start_work(std::uint64_t rid, const Respond& respond);
    // true (after answering or adding the caller to the install's waiters) when the download-and-install of the
    // release `rid` stands for already runs or has succeeded.
    bool join_install(std::uint64_t rid, const std::function<void(Json)>& progress, const Respond& respond);

    std::shared_ptr<State> state_;
};

} // namespace orvane::framework::detail
