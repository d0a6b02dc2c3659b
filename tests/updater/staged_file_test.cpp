/*
 * Checks that remove_staged_leftovers deletes only files in the program's folder named like the
 * program's own staging files, and returns how many it removed. It must keep near-miss names, a
 * symlink with a matching name, and the file a live StagedFile holds. The second part repeats the
 * cleanup through a symlink to the program, which must lead to the real folder.
 */
#include "support/temp_dir.hpp"
#include "updater/staged_file.hpp"

#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace orvane::updater {
namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::write_bytes;

// Collects names into a set so the comparison ignores directory order.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(StagedLeftovers, OnlyTheProgramsOwnStagingFilesGoAndNoneAnUpdateHolds) {
    test_support::TempDir temporary{"orvane-staged"};
    const auto folder = temporary.path() / "libexec";
    const auto program = folder / "orvane-desktop";
    write_bytes(program, "program");
    write_bytes(temporary.path() / "elsewhere", "the user's");
    // Left by updates that were cut short.
    for (const char* name : {".orvane-desktop.update-Ab12Cd", ".orvane-desktop.update-000000"}) {
        write_bytes(folder / name, "partial package");
    }
    std::set<std::string> kept{"orvane-desktop"};
    // Each name misses the pattern by one trait: one character short, one too long, no leading
    // dot, another program's name, an underscore in the suffix, or nothing alike.
    for (const char* name :
         {".orvane-desktop.update-Ab12C", ".orvane-desktop.update-Ab12Cde", "orvane-desktop.update-Ab12Cd",
          ".orvane-launcher.update-Ab12Cd", ".orvane-desktop.update-Ab_2Cd", "notes.txt"}) {
        write_bytes(folder / name, "not a staging file");
        kept.insert(name);
    }
    // The link matches the pattern but must be kept, and its target outside the folder must keep
    // its content.
    fs::create_symlink(temporary.path() / "elsewhere", folder / ".orvane-desktop.update-L1nk00");
    kept.insert(".orvane-desktop.update-L1nk00");
    // An update staging now.
    auto running = StagedFile::beside(program);
    ASSERT_TRUE(running) << running.error();
    ASSERT_TRUE(running->append("arriving"));
    kept.insert(running->path().filename().string());

    // The two leftovers written above are removed, while the file held open by running survives.
    EXPECT_EQ(remove_staged_leftovers(program), 2);
    EXPECT_EQ(entries(folder), kept);
    EXPECT_EQ(read_bytes(temporary.path() / "elsewhere"), "the user's");

    // Through a link to the program, the folder of the file it names.
    fs::create_symlink(program, temporary.path() / "command");
    write_bytes(folder / ".orvane-desktop.update-Ab12Cd", "partial package");
    // The link sits one folder above libexec. A count of 1 shows the leftover was found in the
    // folder of the link's target.
    EXPECT_EQ(remove_staged_leftovers(temporary.path() / "command"), 1);
    EXPECT_EQ(entries(folder), kept);
}

} // namespace
} // namespace orvane::updater
