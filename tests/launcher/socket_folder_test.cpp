// The private folder that holds the socket when there is no runtime folder: only a real folder of this user's
// that nobody else may enter is used, whoever made it.
#include "launcher/socket_path.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvane::launcher {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// No runtime folder, and a temporary folder of the test's own.
class LauncherSocketFolder : public ::testing::Test {
protected:
    static mode_t mode_of(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    test_support::TempDir folder_{"orvane-socket-folder"};
    const fs::path temporary_ = folder_.path();
    test_support::ScopedEnv runtime_dir_{"XDG_RUNTIME_DIR", nullptr};
    test_support::ScopedEnv tmpdir_{"TMPDIR", temporary_.c_str()};
};

TEST_F(LauncherSocketFolder, WithoutARuntimeFolderTheSocketLivesInAFolderOfItsOwn) {
    const std::string name = "app.test-" + std::to_string(::getuid());
    const SocketPlace place = socket_place("app.test");
    EXPECT_TRUE(place.private_folder);
    EXPECT_EQ(place.folder, (temporary_ / name).string());
    EXPECT_EQ(place.path, (temporary_ / name / (name + ".sock")).string());

    ::setenv("XDG_RUNTIME_DIR", temporary_.c_str(), 1);
    const SocketPlace runtime = socket_place("app.test");
    EXPECT_FALSE(runtime.private_folder);
    EXPECT_EQ(runtime.path, (temporary_ / (name + ".sock")).string());
    EXPECT_TRUE(socket_folder_safe(runtime, false)) << "the runtime folder is the desktop's to guard";
}

// The copy that is to listen makes the folder; the one that connects only looks.
TEST_F(LauncherSocketFolder, AMissingFolderIsMadePrivateByTheCopyThatListens) {
    const SocketPlace place = socket_place("app.test");
    EXPECT_FALSE(socket_folder_safe(place, false));
    EXPECT_FALSE(fs::exists(place.folder));
    // A umask that would leave the owner without write access must not leave a folder nobody can use.
    const mode_t saved_umask = ::umask(0277);
    EXPECT_TRUE(socket_folder_safe(place, true));
    ::umask(saved_umask);
    EXPECT_EQ(mode_of(place.folder), 0700u);
    EXPECT_TRUE(socket_folder_safe(place, false));
    EXPECT_TRUE(socket_folder_safe(place, true)) << "found again on the next start";
}

TEST_F(LauncherSocketFolder, AFolderThatIsNotPrivateAndOwnIsRefusedAsFound) {
    const SocketPlace place = socket_place("app.test");
    const fs::path elsewhere = temporary_ / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool needs_root;
    };
    const std::vector<Case> cases{
        {"open to others", [&] { ::mkdir(place.folder.c_str(), 0755); }, false},
        {"open to the group", [&] { ::mkdir(place.folder.c_str(), 0770); }, false},
        {"a link to a private folder",
         [&] {
             ::mkdir(elsewhere.c_str(), 0700);
             fs::create_directory_symlink(elsewhere, place.folder);
         },
         false},
        {"a file",
         [&] {
             fs::path file(place.folder);
             std::ofstream{file};
         },
         false},
        {"another user's",
         [&] {
             ::mkdir(place.folder.c_str(), 0700);
             ASSERT_EQ(::chown(place.folder.c_str(), nobody, nobody), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) {
            continue;
        }
        c.plant();
        struct stat before {};
        ASSERT_EQ(::lstat(place.folder.c_str(), &before), 0) << c.name;
        EXPECT_FALSE(socket_folder_safe(place, true)) << c.name;
        EXPECT_FALSE(socket_folder_safe(place, false)) << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(place.folder.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name << ": changed where it should have been left alone";
        EXPECT_EQ(mode_of(elsewhere.string()), fs::exists(elsewhere) ? 0700u : 0u) << c.name;
        fs::remove_all(place.folder);
        fs::remove_all(elsewhere);
    }
}

} // namespace
} // namespace orvane::launcher
