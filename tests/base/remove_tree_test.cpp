/*
 * Tests remove_tree, which deletes an entry and everything beneath it. Each parameter plants a
 * different shape at "profile/Service Worker", next to a sibling file. Some shapes include links
 * into a users folder outside the profile. The test checks four things: the entry is gone, the
 * users folder and the sibling are unchanged, the call returns 0, and a second call on the now
 * missing path also returns 0.
 */
#include "base/remove_tree.hpp"
#include "support/temp_dir.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orvane::test_support::read_bytes;
using orvane::test_support::write_bytes;

// The user's folder that links inside the removed tree point at, with a hidden file and a subfolder.
void make_users_folder(const fs::path& folder) {
    // The hidden file and the nested folder would show a removal that followed a link and went
    // down into the users folder.
    write_bytes(folder / "notes.txt", "notes");
    write_bytes(folder / ".hidden", "hidden");
    write_bytes(folder / "sub" / "deep.txt", "deep");
}

bool users_folder_intact(const fs::path& folder) {
    // File contents are compared, so a truncated file counts as damaged as well as a deleted one.
    return read_bytes(folder / "notes.txt") == "notes" && read_bytes(folder / ".hidden") == "hidden" &&
           read_bytes(folder / "sub" / "deep.txt") == "deep";
}

struct Case {
    const char* name;
    // Puts something at `at`; `users` is a folder of the user's outside.
    std::function<void(const fs::path& at, const fs::path& users)> plant;
    // With this, test output names each case instead of printing the bytes of its std::function.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class RemoveTree : public testing::TestWithParam<Case> {};

TEST_P(RemoveTree, RemovesTheEntryAndNothingALinkPointsAt) {
    orvane::test_support::TempDir temporary{"orvane-remove"};
    const auto users = temporary.path() / "users";
    const auto profile = temporary.path() / "profile";
    make_users_folder(users);
    fs::create_directories(profile);
    write_bytes(profile / "kept", "sibling");
    const auto at = profile / "Service Worker";
    GetParam().plant(at, users);

    EXPECT_EQ(orvane::base::remove_tree(at), 0);
    // symlink_status does not follow links, so a link left at `at` still counts as existing, even
    // a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
    EXPECT_TRUE(users_folder_intact(users));
    EXPECT_EQ(read_bytes(profile / "kept"), "sibling");
    EXPECT_EQ(orvane::base::remove_tree(at), 0) << "nothing there is no failure";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RemoveTree,
    testing::Values(Case{"LinkAtTheTop",
                         [](const fs::path& at, const fs::path& users) { fs::create_directory_symlink(users, at); }},
                    Case{"LinksDeepInside",
                         [](const fs::path& at, const fs::path& users) {
                             write_bytes(at / "Database" / "MANIFEST", "m");
                             write_bytes(at / ".hidden" / "x", "x");
                             // Following this folder link during removal would empty the user's
                             // folder.
                             fs::create_directory_symlink(users, at / "Database" / "to-users");
                             fs::create_symlink(users / "notes.txt", at / "notes-link");
                             // A dangling link has no target, so it can only be removed as a link.
                             fs::create_symlink(at / "no-such", at / "dangling");
                             // A FIFO blocks any open for reading until a writer appears, so the
                             // test hangs if removal tries to open it.
                             ASSERT_EQ(::mkfifo((at / "pipe").c_str(), 0600), 0);
                         }},
                    Case{"FileInPlaceOfTheFolder",
                         [](const fs::path& at, const fs::path&) { write_bytes(at, "a file"); }},
                    Case{"LinkToAFile", [](const fs::path& at,
                                           const fs::path& users) { fs::create_symlink(users / "notes.txt", at); }}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
