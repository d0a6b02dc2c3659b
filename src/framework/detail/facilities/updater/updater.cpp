#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/state_rows.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/detail/facilities/updater/update_worker.hpp"

#include <QPointer>

#ifdef ORVANE_FRAMEWORK_HAS_UPDATER
#include "updater/staged_file.hpp"
#endif

namespace orvane::framework::detail {

namespace {

constexpr ResourceKind kUpdateKind{"update", 8};

// An update handle `check` gave a page: it belongs to that page, and the update goes when the page lets it go.
class UpdateHandle final : public Resource {
public:
    UpdateHandle(UpdateWorker& updater, std::uint64_t rid) : updater_(updater), rid_(rid) {}
    void on_close(ResourceTable&) override { updater_.close(rid_); }
    ResourceKind resource_kind() const override { return kUpdateKind; }

private:
    UpdateWorker& updater_;
    std::uint64_t rid_;
};

void check(const PageCall& call, UpdateWorker& updater) {
    if (const auto admitted = call.runtime.resources().admits(call.owner(), kUpdateKind); !admitted) {
        return call.fail(admitted.error());
    }
    updater.check([&updater, &runtime = call.runtime, bridge = QPointer<PageBridge>(&call.bridge), doc = call.doc,
                   owner = call.owner(), respond = call.respond](bool ok, Json value) {
        if (ok && value.is_object() && value.contains("rid")) {
            const auto rid = value["rid"].get<std::uint64_t>();
            // A page that went while the check ran never holds the handle.
            if (!bridge || bridge->current_doc() != doc) {
                updater.close(rid);
                return;
            }
            if (const auto adopted =
                    runtime.resources().adopt(owner, rid, std::make_shared<UpdateHandle>(updater, rid));
                !adopted) {
                updater.close(rid);
                return respond(false, Json(adopted.error()));
            }
        }
        respond(ok, std::move(value));
    });
}

// Only the page that holds the handle may use it.
bool holds(const PageCall& call, std::uint64_t rid) {
    if (call.runtime.resources().get<UpdateHandle>(call.owner(), rid)) {
        return true;
    }
    call.fail("The update is no longer available; check for updates again.");
    return false;
}

// Progress messages go to the page's `onEvent` channel for as long as the page is there.
std::function<void(Json)> to_channel(const PageCall& call, std::uint64_t channel) {
    return [bridge = QPointer<PageBridge>(&call.bridge), doc = call.doc, channel](Json message) {
        if (bridge) {
            bridge->send(doc, channel, message);
        }
    };
}

// A page answers a successful install by relaunching the program. When the page that asked has gone by then (its
// renderer ended, its window closed), the program relaunches itself, as that page would have.
Respond relaunch_if_gone(const PageCall& call) {
    return [respond = call.respond, bridge = QPointer<PageBridge>(&call.bridge), doc = call.doc,
            runtime = QPointer<Runtime>(&call.runtime)](bool ok, Json value) {
        if (ok && runtime && (!bridge || bridge->current_doc() != doc)) {
            runtime->request_restart();
        }
        respond(ok, std::move(value));
    };
}

void with_progress(const PageCall& call, UpdateWorker& updater, bool install_too) {
    const auto rid = id_arg(call.args, "rid");
    const auto channel = channel_arg(call.args, "onEvent");
    if (!rid || !channel) {
        return call.fail(!rid ? rid.error() : channel.error());
    }
    if (!holds(call, *rid)) {
        return;
    }
    install_too ? updater.download_and_install(*rid, to_channel(call, *channel), relaunch_if_gone(call))
                : updater.download(*rid, to_channel(call, *channel), call.respond);
}

} // namespace

std::expected<bool, std::string> start_updater(Runtime& runtime) {
    // An update cut short by the end of an earlier run left its staging file beside the executable; this copy has
    // passed the single-instance check, so no copy of this user's is writing one there now (and one that is holds
    // it locked). One listing of a small folder.
#ifdef ORVANE_FRAMEWORK_HAS_UPDATER
    orvane::updater::remove_staged_leftovers({});
#endif
    runtime.facility_state<UpdateWorker>([&runtime] { return std::make_unique<UpdateWorker>(runtime.context()); });
    return true;
}

CommandTable updater_commands() {
    return state_rows<UpdateWorker>(
        "updater",
        {
            {"check", check},
            {"download", [](const PageCall& call, UpdateWorker& updater) { with_progress(call, updater, false); }},
            {"download_and_install",
             [](const PageCall& call, UpdateWorker& updater) { with_progress(call, updater, true); }},
            {"install",
             [](const PageCall& call, UpdateWorker& updater) {
                 const auto rid = id_arg(call.args, "rid");
                 if (!rid) {
                     return call.fail(rid.error());
                 }
                 if (holds(call, *rid)) {
                     updater.install(*rid, call.respond);
                 }
             }},
        });
}

} // namespace orvane::framework::detail
