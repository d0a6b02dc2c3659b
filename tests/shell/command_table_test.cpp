/*
 * Tests the command table. find_command returns the entry for an exact name, or null. collect_args
 * reads a command's declared arguments, in their declared order, through CommandArgs. It stops at
 * the first argument that cannot be read and returns that argument's error. On success it returns
 * one value per declared argument. Commands that declare no arguments succeed whatever payload
 * they get.
 */
#include "shell/command_table.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

using nlohmann::json;

// Only the exact name matches. Changed case, a trailing space, a prefix, an empty name, a name
// with a plugin prefix and a 100 KiB name all give null.
TEST(CommandTableTest, CommandsMatchedExactly) {
    ASSERT_NE(find_command("bridge_status"), nullptr);
    EXPECT_EQ(find_command("Bridge_status"), nullptr);
    EXPECT_EQ(find_command("bridge_status "), nullptr);
    EXPECT_EQ(find_command("bridge_stat"), nullptr);
    EXPECT_EQ(find_command(""), nullptr);
    EXPECT_EQ(find_command("plugin:app|version"), nullptr);
    EXPECT_EQ(find_command(std::string(100 * 1024, 'b')), nullptr);
}

// An empty error means collect_args must succeed and return one value per declared argument.
struct CollectCase {
    const char* name;
    const char* command;
    json args;
    std::string error; // empty: collected
};

class CollectArgsTest : public testing::TestWithParam<CollectCase> {};

TEST_P(CollectArgsTest, FirstUnreadableArgumentDecides) {
    const auto& c = GetParam();
    const auto* command = find_command(c.command);
    ASSERT_NE(command, nullptr);
    const auto collected = collect_args(*command, CommandArgs(c.command, c.args));
    if (c.error.empty()) {
        ASSERT_TRUE(collected.has_value()) << collected.error();
        EXPECT_EQ(collected->size(), command->args.size());
    } else {
        ASSERT_FALSE(collected.has_value());
        EXPECT_EQ(collected.error(), c.error);
    }
}

// All four arguments bridge_start reads, with an empty allowedTargets list. This is the baseline
// complete case.
const json full_start{{"baseUrl", "https://api.orvane.test"},
                      {"tunnelId", "t"},
                      {"connectorToken", "c"},
                      {"allowedTargets", json::array()}};

// Which key the error names shows the argument order. With tunnelId and connectorToken both
// missing, only tunnelId is reported, and with nothing given, baseUrl comes first. Extra keys, as
// in bridge_stop, are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectArgsTest,
    testing::Values(
        CollectCase{"bridge_start_complete", "bridge_start", full_start, ""},
        CollectCase{"bridge_start_missing_tunnel_and_token", "bridge_start",
                    json{{"baseUrl", "https://x"}, {"allowedTargets", json::array()}},
                    "invalid args `tunnelId` for command `bridge_start`: command bridge_start missing required key "
                    "tunnelId"},
        CollectCase{"bridge_start_targets_as_string", "bridge_start",
                    json{{"baseUrl", "b"}, {"tunnelId", "t"}, {"connectorToken", "c"}, {"allowedTargets", "x"}},
                    "invalid args `allowedTargets` for command `bridge_start`: invalid type: string \"x\", expected a "
                    "sequence"},
        CollectCase{"bridge_start_nothing", "bridge_start", json::object(),
                    "invalid args `baseUrl` for command `bridge_start`: command bridge_start missing required key "
                    "baseUrl"},
        CollectCase{"bridge_stop_ignores_extra", "bridge_stop", json{{"anything", 1}}, ""},
        CollectCase{"auth_store_set_null", "auth_store_set", json{{"value", nullptr}},
                    "invalid args `value` for command `auth_store_set`: invalid type: null, expected a string"},
        CollectCase{"open_detached_missing_title", "open_detached_window",
                    json{{"label", "x"}, {"hashRoute", "#/bridge"}},
                    "invalid args `title` for command `open_detached_window`: command open_detached_window missing "
                    "required key title"},
        CollectCase{"open_console_route", "open_console_route", json{{"route", "/x"}}, ""},
        CollectCase{"dispatch_goal_number", "dispatch_spotlight_goal", json{{"goal", 3}},
                    "invalid args `goal` for command `dispatch_spotlight_goal`: invalid type: integer `3`, expected a "
                    "string"},
        CollectCase{"update_tray_status_missing", "update_tray_status", json::object(),
                    "invalid args `tooltip` for command `update_tray_status`: command update_tray_status missing "
                    "required key tooltip"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bytes payload fails at the first declared key, route, with the bytes-payload reason.
// bridge_status, which declares no arguments, collects successfully from the same kind of payload.
TEST(CollectArgsTest, BytesPayloadRefusedAtFirstKey) {
    const auto* command = find_command("open_console_route");
    ASSERT_NE(command, nullptr);
    const auto collected = collect_args(*command, CommandArgs("open_console_route", json(), true));
    ASSERT_FALSE(collected.has_value());
    EXPECT_EQ(collected.error(), "invalid args `route` for command `open_console_route`: command open_console_route "
                                 "expected a value for key route but the IPC call used a bytes payload");
    // A command without JSON arguments does not look at the payload at all.
    EXPECT_TRUE(collect_args(*find_command("bridge_status"), CommandArgs("bridge_status", json(), true)).has_value());
}

} // namespace
} // namespace orvane::shell
