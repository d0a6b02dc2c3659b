/*
 * Checks the removal of QtWebEngine's remote-debugging settings. without_remote_debugging splits a
 * flags string into arguments, drops every argument that is a remote-debugging switch, and rejoins
 * the rest with single blanks. refuse_remote_debugging applies this to the engine's flags variable
 * and removes the remote-debugging variable.
 */
#include "framework/services/remote_debugging.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace orvane::framework::services {
namespace {

struct FlagsCase {
    const char* name;
    const char* flags;
    const char* kept;
};

class WithoutRemoteDebugging : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(WithoutRemoteDebugging, DropsEveryDebuggingSwitchAndKeepsTheRest) {
    // The expected outputs show that quotes are removed while parsing and added back only around
    // arguments that contain a blank, as in QuotedBlanksKept.
    EXPECT_EQ(without_remote_debugging(GetParam().flags), GetParam().kept);
}

// A switch counts with one or two dashes and after quote removal; UnclosedQuote shows an open
// quote running to the end, so that argument is still recognised and dropped.
INSTANTIATE_TEST_SUITE_P(
    Flags, WithoutRemoteDebugging,
    ::testing::Values(
        FlagsCase{"Empty", "", ""},
        FlagsCase{"NothingToDrop", "--process-per-site --disable-gpu", "--process-per-site --disable-gpu"},
        FlagsCase{"PortAlone", "--remote-debugging-port=9222", ""},
        FlagsCase{"PortBeforeTheProgramsOwn", "--remote-debugging-port=9222 --process-per-site", "--process-per-site"},
        FlagsCase{"EveryKind",
                  "--remote-debugging-pipe --a --remote-debugging-address=0.0.0.0 "
                  "--remote-debugging-port=0 --remote-debugging-socket-name=x --b",
                  "--a --b"},
        FlagsCase{"SingleDash", "-remote-debugging-port=9222 --process-per-site", "--process-per-site"},
        FlagsCase{"Quoted", "\"--remote-debugging-port=9222\" --process-per-site", "--process-per-site"},
        FlagsCase{"QuotesInsideTheSwitch", "--remote-\"debugging\"-port=9222", ""},
        FlagsCase{"UnclosedQuote", "--a \"--remote-debugging-port=9222", "--a"},
        FlagsCase{"RunsOfBlanks", "   --a    --remote-debugging-port=1   --b  ", "--a --b"},
        // Only the blank separates: a tab stays inside one argument, the engine's and ours alike.
        FlagsCase{"TabIsNoSeparator", "--a\t--remote-debugging-port=1", "--a\t--remote-debugging-port=1"},
        FlagsCase{"QuotedBlanksKept", "--user-agent=\"a b\" --remote-debugging-port=1", "\"--user-agent=a b\""},
        FlagsCase{"ValueThatOnlyMentionsIt", "--js-flags=--remote-debugging-port",
                  "--js-flags=--remote-debugging-port"},
        FlagsCase{"LooseWordIsNoSwitch", "remote-debugging-port=1", "remote-debugging-port=1"}),
    [](const ::testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

// This changes the process environment directly, so the flags variable is unset at the end to keep
// it out of other tests.
TEST(RefuseRemoteDebugging, ClearsBothVariables) {
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9222", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9223 --process-per-site", 1);
    refuse_remote_debugging();
    // The address variable is removed entirely, not set to empty.
    EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
    ASSERT_NE(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), nullptr);
    // The flags variable stays, holding only the remaining arguments.
    EXPECT_STREQ(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--process-per-site");
    ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

} // namespace
} // namespace orvane::framework::services
