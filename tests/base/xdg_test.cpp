/*
 * Checks the XDG helpers. absolute_env_dir returns a variable's value only when it is an absolute
 * path. data_home uses XDG_DATA_HOME when it is absolute, and otherwise the home folder followed
 * by ".local/share". ScopedEnv sets a variable, or unsets it when given nullptr, for the length of
 * its scope.
 */
#include "base/xdg.hpp"
#include "support/scoped_env.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace orvane::base;
using orvane::test_support::ScopedEnv;

TEST(Xdg, OnlyAnAbsolutePathCounts) {
    const struct {
        const char* value;
        std::optional<std::filesystem::path> dir;
    } cases[] = {{"/srv/data", "/srv/data"},
                 {"relative/data", std::nullopt},
                 {"", std::nullopt},
                 {nullptr, std::nullopt},
                 {"~/data", std::nullopt}};
    for (const auto& c : cases) {
        ScopedEnv env("ORVANE_BASE_TEST_DIR", c.value);
        EXPECT_EQ(absolute_env_dir("ORVANE_BASE_TEST_DIR"), c.dir) << (c.value ? c.value : "(unset)");
    }
}

TEST(Xdg, DataHomeFallsBackToTheHomeFolder) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/xdg");
        EXPECT_EQ(data_home(), std::filesystem::path("/srv/xdg"));
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "xdg");
        // A relative XDG_DATA_HOME is ignored, so the fallback under HOME applies.
        EXPECT_EQ(data_home(), std::filesystem::path("/home/someone/.local/share"));
    }
    // A relative HOME is not a home: the password database names the folder.
    ScopedEnv relative("HOME", "someone");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    const auto fallback = home_dir();
    // Checked only when the account has a home entry. The test does not assume one exists for the
    // user running it.
    if (fallback) {
        EXPECT_TRUE(fallback->is_absolute());
        EXPECT_EQ(data_home(), *fallback / ".local" / "share");
    }
}

} // namespace
