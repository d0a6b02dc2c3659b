/*
 * Runs the real bridge commands against a ServiceStandIn on the private network, recording each
 * status event in the fixture's sink. SetUp skips or fails the test when that network is absent.
 * TearDown stops the daemon and waits for its thread before destroying the service. eventually
 * lets a test wait on the sink's newest payload.
 */
#include "bridge_fixture.hpp"

#include <unistd.h>

namespace orvane::bridge::testing {

void BridgeFixture::SetUp() {
    if (private_network() == nullptr) {
        // Without root the namespace can never be entered, so the test is skipped. As root, a
        // missing network is a real failure.
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root for a private network namespace";
        }
        FAIL() << "private network could not be set up";
    }
    service = std::make_unique<ServiceStandIn>();
}

void BridgeFixture::TearDown() {
    if (service) {
        stop_and_wait();
        service.reset();
    }
}

std::expected<BridgeStatus, std::string> BridgeFixture::start(std::vector<std::string> targets, std::string tunnel,
                                                              std::string token) {
    return bridge_start(sink, manager, service_base, std::move(tunnel), std::move(token), std::move(targets));
}

std::shared_ptr<TaskCompletion> BridgeFixture::current_task() const {
    auto state = manager.lock();
    // Returns null when the manager holds no task.
    return state->task ? state->task->completion() : nullptr;
}

void BridgeFixture::stop_and_wait() {
    // The handle is taken before the stop, so the wait below still has it whatever the stop does
    // to the manager's task.
    const auto task = current_task();
    bridge_stop(sink, manager);
    if (task) {
        // A failed ASSERT returns from this void function with the failure recorded.
        ASSERT_TRUE(task->wait_finished(std::chrono::seconds(30))) << "daemon thread did not end";
    }
}

::testing::AssertionResult BridgeFixture::eventually(const std::function<bool(const nlohmann::json&)>& predicate,
                                                     std::chrono::milliseconds timeout) {
    if (sink.wait_for(predicate, timeout)) {
        return ::testing::AssertionSuccess();
    }
    const auto payloads = sink.payloads();
    // On timeout the failure message shows the newest payload, or "none" if nothing was emitted.
    return ::testing::AssertionFailure() << "last status: " << (payloads.empty() ? "none" : payloads.back());
}

nlohmann::json BridgeFixture::job(std::string id, std::string target, nlohmann::json extra) {
    extra["id"] = std::move(id);
    extra["target"] = std::move(target);
    return extra;
}

// True when any log entry in the status JSON has exactly this level and this message.
bool BridgeFixture::has_log(const nlohmann::json& status, std::string_view level, std::string_view message) {
    for (const auto& entry : status["logs"]) {
        if (entry["level"] == level && entry["message"] == message) {
            return true;
        }
    }
    return false;
}

} // namespace orvane::bridge::testing
