#pragma once

#include "bridge/commands.hpp"
#include "private_network.hpp"
#include "recording_sink.hpp"
#include "service_stand_in.hpp"
#include "support/raw_http_server.hpp"
#include "support/tunnel_proxy.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace orvane::bridge::testing {

// The local services and the proxy that the bridge reaches, shared with the other test folders.
using test_support::closed_port;
using test_support::proxy_answer;
using test_support::RawHttpServer;
using test_support::request_line;
using test_support::tunnel_proxy;
using test_support::write_all;

inline constexpr const char* test_token = "tok-5ecret-connector";
inline const std::string service_base = "https://" ORVANE_SERVICE_HOST;
inline const std::string endpoint = service_base + "/api/bridge";

// The real commands and daemon against the stand-in service; the daemon is stopped and gone before teardown ends.
class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::expected<BridgeStatus, std::string> start(std::vector<std::string> targets, std::string tunnel = "tunnel-1",
                                                   std::string token = test_token);
    std::shared_ptr<TaskCompletion> current_task() const;
    void stop_and_wait();
    // Waits until the last event satisfies the predicate.
    ::testing::AssertionResult eventually(const std::function<bool(const nlohmann::json&)>& predicate,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30));
    static nlohmann::json job(std::string id, std::string target, nlohmann::json extra = nlohmann::json::object());
    static bool has_log(const nlohmann::json& status, std::string_view level, std::string_view message);

    RecordingSink sink;
    BridgeManager manager;
    std::unique_ptr<ServiceStandIn> service;
};

} // namespace orvane::bridge::testing
