#include "launcher/program_layout.hpp"

#include <gtest/gtest.h>

namespace orvane::launcher {
namespace {

TEST(ProgramLayout, ProgramSitsInItsPrivateFolderBesideTheLaunchersFolder) {
    EXPECT_EQ(program_for("/usr/bin/orvane-desktop"), "/usr/libexec/orvane-desktop/orvane-desktop");
    EXPECT_EQ(program_for("/home/u/build/bin/orvane-desktop"), "/home/u/build/libexec/orvane-desktop/orvane-desktop");
    EXPECT_EQ(launcher_for("/usr/libexec/orvane-desktop/orvane-desktop"), "/usr/bin/orvane-desktop");
    EXPECT_EQ(launcher_for(program_for("/opt/o/bin/orvane-desktop")), "/opt/o/bin/orvane-desktop");
}

// A restart starts the launcher only for a program in its private folder; any other executable restarts itself.
TEST(ProgramLayout, ExecutablesOutsideThePrivateFolderHaveNoLauncher) {
    for (const char* path : {"/home/u/build/tests/framework/framework_tests", "/tmp/updater-flow/orvane-desktop",
                             "/usr/lib/orvane-desktop/orvane-desktop", "/x/libexec/orvane-desktop/other",
                             "/x/libexec/other/orvane-desktop", ""}) {
        EXPECT_EQ(launcher_for(path), "") << path;
    }
}

} // namespace
} // namespace orvane::launcher
