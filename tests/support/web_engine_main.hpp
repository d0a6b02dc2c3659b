#pragma once

#include <functional>

namespace orvane::test_support {

// The `main` of a test that runs a whole web engine. Initialises GoogleTest, turns off Chromium's sandbox (it cannot
// start as root) and the GPU, points HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR into a
// temporary home, runs `tests` (RUN_ALL_TESTS inside whatever application object the tests need) and removes the
// home again. Returns what `tests` returned.
int run_web_engine_tests(int& argc, char** argv, const std::function<int()>& tests);

} // namespace orvane::test_support
