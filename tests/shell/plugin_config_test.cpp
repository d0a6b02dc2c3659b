/*
 * Checks that the plugin configuration holds exactly two sections. The deep-link section registers
 * the "orvane" scheme, and the updater section holds only an endpoint list and the public key
 * built into the program.
 */
#include "shell/plugin_config.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

TEST(PluginConfigTest, DeepLinkSchemeAndUpdaterSettings) {
    const auto config = plugin_configuration();
    EXPECT_EQ(config.size(), 2u);
    EXPECT_EQ(config["deep-link"], nlohmann::json::parse(R"({"desktop":{"schemes":["orvane"]}})"));
    const auto& updater = config["updater"];
    // Exactly two keys, so any extra updater setting fails this test.
    EXPECT_EQ(updater.size(), 2u);
    EXPECT_EQ(updater["endpoints"],
              nlohmann::json::array({"https://" ORVANE_SERVICE_HOST "/api/releases/latest?target=windows-x86_64"}));
    EXPECT_EQ(updater["pubkey"], ORVANE_UPDATER_PUBKEY);
}

} // namespace
} // namespace orvane::shell
