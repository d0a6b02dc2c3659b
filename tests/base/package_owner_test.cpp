#include "base/package_owner.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using orvane::base::listed_by_package;

// A package database of two lists and an install reached through a linked folder, as /bin is on a merged /usr.
class PackageOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "usr" / "bin");
        fs::create_directory_symlink("usr/bin", root / "bin");
        fs::create_directories(root / "db");
        std::ofstream(root / "usr" / "bin" / "orvane") << "program";
        std::ofstream(root / "usr" / "bin" / "other") << "program";
        fs::create_symlink(root / "usr" / "bin" / "orvane", root / "orvane-link");
    }

    void list(const std::string& package, const std::vector<fs::path>& files) {
        std::ofstream out(root / "db" / (package + ".list"));
        out << "/.\n";
        for (const auto& file : files) {
            out << file.string() << "\n";
        }
    }

    orvane::test_support::TempDir temporary{"orvane-base"};
    // The real path: the install is compared through links.
    const fs::path root = fs::canonical(temporary.path());
};

TEST_F(PackageOwnerTest, AListedFileIsOwnedByItsPackageOnly) {
    list("orvane-desktop", {root / "usr" / "bin" / "orvane"});
    list("tools", {root / "usr" / "bin" / "other"});
    const auto db = root / "db";
    EXPECT_TRUE(listed_by_package(root / "usr" / "bin" / "orvane", db));
    EXPECT_TRUE(listed_by_package(root / "usr" / "bin" / "orvane", db, "orvane-desktop"));
    EXPECT_FALSE(listed_by_package(root / "usr" / "bin" / "orvane", db, "tools"));
    EXPECT_FALSE(listed_by_package(root / "usr" / "bin" / "orvane", db, "absent"));
    EXPECT_FALSE(listed_by_package(root / "usr" / "bin" / "unlisted", db));
    EXPECT_FALSE(listed_by_package(root / "usr" / "bin" / "orvane", root / "no-db"));
}

// Where a lexical comparison and a resolved one used to disagree: the list and the caller name one file by two paths.
TEST_F(PackageOwnerTest, PathsAreComparedOnceResolved) {
    const auto db = root / "db";
    list("orvane-desktop", {root / "bin" / "orvane"});
    EXPECT_TRUE(listed_by_package(root / "usr" / "bin" / "orvane", db));
    EXPECT_TRUE(listed_by_package(root / "usr" / "bin" / "orvane", db, "orvane-desktop"));
    EXPECT_TRUE(listed_by_package(root / "orvane-link", db, "orvane-desktop"));
    EXPECT_TRUE(listed_by_package(root / "usr" / "bin" / ".." / "bin" / "orvane", db));
    EXPECT_FALSE(listed_by_package(root / "usr" / "bin" / "other", db));

    list("orvane-desktop", {root / "usr" / "bin" / "orvane"});
    EXPECT_TRUE(listed_by_package(root / "bin" / "orvane", db));
    // A file that is gone is still compared by its lexical path.
    list("orvane-desktop", {root / "usr" / "lib" / "gone"});
    EXPECT_TRUE(listed_by_package(root / "usr" / "share" / ".." / "lib" / "gone", db));
}

} // namespace
