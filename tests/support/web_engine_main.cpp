/*
 * Prepares the process environment for web engine tests and then runs them. The temporary home is
 * removed when the function returns, after tests() has finished.
 */
#include "support/web_engine_main.hpp"

#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace orvane::test_support {

int run_web_engine_tests(int& argc, char** argv, const std::function<int()>& tests) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    const TempDir home("orvane-web-engine-home");
    std::filesystem::create_directories(home.path() / "run");
    // The runtime folder is made accessible only to its owner, which is what XDG_RUNTIME_DIR is
    // expected to be.
    std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home.path() / "run").c_str(), 1);
    return tests();
}

} // namespace orvane::test_support
