/*
 * Tests remove_leftovers and create_held_file. remove_leftovers deletes temporary files in a
 * folder, grouped by an anchor name that a caller-supplied function picks out of each entry name.
 * create_held_file creates a file from a template and holds it for as long as its descriptor is
 * open. A group whose anchor is held survives. A group whose anchor is free or missing is removed,
 * and the call returns how many entries it removed.
 */
#include "base/leftovers.hpp"
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orvane::base::create_held_file;
using orvane::base::remove_leftovers;
using orvane::test_support::write_bytes;

// Names "~<6 characters>" and "~<6 characters>.more", grouped by the first.
std::optional<std::string> tilde_anchor(std::string_view name) {
    // For example, "~Ended0.more" has 12 characters. "Ended0" passes is_temporary_suffix and the
    // tail from index 7 is ".more", so the anchor is "~Ended0".
    if (name.size() >= 7 && name[0] == '~' && orvane::base::is_temporary_suffix(name.substr(1, 6)) &&
        (name.size() == 7 || name.substr(7) == ".more")) {
        return std::string(name.substr(0, 7));
    }
    return std::nullopt;
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Leftovers : public testing::Test {
protected:
    orvane::test_support::TempDir temporary{"orvane-leftovers"};
    const fs::path folder = temporary.path();
};

TEST_F(Leftovers, AHeldAnchorKeepsItsGroupUntilItsHolderEnds) {
    // create_held_file fills in the X's in place, so afterwards held names the file it created.
    std::string held = (folder / "~XXXXXX").string();
    const auto fd = create_held_file(held);
    ASSERT_TRUE(fd) << fd.error();
    const auto anchor = fs::path(held).filename().string();
    write_bytes(folder / (anchor + ".more"), "arriving");
    write_bytes(folder / "~Ended0", "");
    write_bytes(folder / "~Ended0.more", "partial");
    write_bytes(folder / "~Lone00.more", "anchor gone already");

    // Three entries go: "~Ended0" and its ".more" file, whose anchor nobody holds, and
    // "~Lone00.more", whose anchor is missing. The held group stays.
    EXPECT_EQ(remove_leftovers(folder, tilde_anchor), 3);
    EXPECT_EQ(entries(folder), (std::set<std::string>{anchor, anchor + ".more"}));

    ::close(*fd);
    // Closing the descriptor frees the anchor, so the next pass removes both files of its group.
    EXPECT_EQ(remove_leftovers(folder, tilde_anchor), 2);
    EXPECT_TRUE(entries(folder).empty());
}

TEST_F(Leftovers, OnlyRegularFilesOfThisUserGoAndNoLinkIsFollowed) {
    const auto users = folder / "users";
    write_bytes(users / "file", "the user's");
    fs::create_symlink(users / "file", folder / "~Link00");
    fs::create_directory_symlink(users, folder / "~Link01");
    fs::create_directory(folder / "~Dir000");
    // An anchor that is a link: nothing proves its group free.
    fs::create_symlink(users / "file", folder / "~Group0");
    write_bytes(folder / "~Group0.more", "kept");
    std::set<std::string> expected{"users", "~Link00", "~Link01", "~Dir000", "~Group0", "~Group0.more"};
    // Only root can give a file to another uid, so the other-user case runs only then.
    if (::geteuid() == 0) {
        write_bytes(folder / "~Other0", "another user's");
        ASSERT_EQ(::chown((folder / "~Other0").c_str(), 65534, 65534), 0);
        expected.insert("~Other0");
    }
    // These names are refused by tilde_anchor. They are too short, have a character outside the
    // suffix set, have the wrong tail, or have text before the tilde.
    for (const char* name : {"~Short", "~Bad_00", "~Good00.less", "x~Good00"}) {
        write_bytes(folder / name, "not ours");
        expected.insert(name);
    }

    // Nothing is removed: links, folders, other users' files and the group with a linked anchor
    // all stay, and the file the links point at is unchanged.
    EXPECT_EQ(remove_leftovers(folder, tilde_anchor), 0);
    EXPECT_EQ(entries(folder), expected);
    EXPECT_EQ(orvane::test_support::read_bytes(users / "file"), "the user's");
}

} // namespace
