/*
 * Runs every default command with the session bus address pointing at a socket that does not exist
 * in a temporary folder. No Secret Service can be reached, so the session must live in
 * session.json under the temporary data home.
 */
#include "session_store/commands.hpp"
#include "temp_dir.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::TempDir;

// The process's own environment is changed, so this lives in a binary of its own per test (gtest_discover_tests).
TEST(WithoutSecretService, EveryCommandUsesTheFile) {
    TempDir tmp;
    ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (tmp.path() / "no-bus").string()).c_str(), 1);

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(auth_store_set("signed in"));
    const auto set_warning = ::testing::internal::GetCapturedStderr();
    // The set still succeeds, and stderr must carry the warning that the only chunk, chunk 0 of 1,
    // could not be written.
    EXPECT_NE(set_warning.find("chunk 0/1 failed (Secret Service is not available"), std::string::npos) << set_warning;

    const auto file = tmp.path() / "Veldaro" / "Orvane" / "session.json";
    EXPECT_EQ(read_bytes(file), "signed in");
    EXPECT_EQ(auth_store_get().value(), "signed in");
    ASSERT_TRUE(auth_store_clear());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(auth_store_get().value().has_value());
}

} // namespace
} // namespace orvane::session_store
