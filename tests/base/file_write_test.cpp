/*
 * Tests AtomicFile, which writes into a hidden sibling of a target and puts it in the target's
 * place on commit, and the write_all and send_all helpers. All of these report failure as an errno
 * value, with 0 for success. A file is used in this order: beside() creates the sibling, write()
 * calls fill it, and commit(mode) replaces the target. A file dropped without a commit leaves the
 * target as it was and removes its sibling. Each fixture test runs in its own temporary folder, so
 * counting its entries shows exactly whether a sibling is left.
 */
#include "base/file_write.hpp"
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using orvane::base::AtomicFile;

class AtomicFileTest : public testing::Test {
protected:
    static std::string read(const fs::path& path) { return orvane::test_support::read_bytes(path); }
    // Counts the folder's direct entries. The target plus a live sibling makes 2, and the target
    // alone makes 1.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    orvane::test_support::TempDir temporary{"orvane-base"};
    const fs::path dir = temporary.path();
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetWithTheWholeNewFile) {
    const auto target = dir / "session.json";
    std::ofstream(target) << "old";
    auto file = AtomicFile::beside(target, ".update-");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path().parent_path(), dir);
    // The sibling's name is a dot, then the target's file name, then the given infix, so it sits
    // hidden in the target's own folder.
    EXPECT_TRUE(file->path().filename().string().starts_with(".session.json.update-"));
    EXPECT_EQ(file->write("new "), 0);
    EXPECT_EQ(file->write("content"), 0);
    // Until the commit, a reader sees the old file.
    EXPECT_EQ(read(target), "old");
    // The mode is checked below with the file-type bits masked off by 07777.
    ASSERT_EQ(file->commit(0640), 0);
    EXPECT_EQ(read(target), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // One entry left means the sibling became the target and no copy stayed behind.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AnUncommittedFileLeavesNothingBehind) {
    const auto target = dir / "program";
    std::ofstream(target) << "old";
    {
        auto file = AtomicFile::beside(target, "");
        ASSERT_TRUE(file.has_value());
        // The moved-to object now owns the sibling. At the end of the block the count falls from
        // two entries to one, and the target still reads "old".
        AtomicFile moved(std::move(*file));
        EXPECT_EQ(moved.write("partial"), 0);
        EXPECT_EQ(entries(), 2u);
    }
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, FailuresReportTheirErrno) {
    // beside fails when the sibling cannot be created, here because the parent folder does not
    // exist.
    EXPECT_EQ(AtomicFile::beside(dir / "missing" / "file", "").error(), ENOENT);
    // The rename fails when a folder stands at the target: the sibling goes, the folder stays.
    fs::create_directory(dir / "taken");
    fs::create_directory(dir / "taken" / "inner");
    {
        auto file = AtomicFile::beside(dir / "taken", "");
        ASSERT_TRUE(file.has_value());
        // commit returns a nonzero errno. The checks below show that the sibling is removed and
        // the folder's contents are left alone.
        EXPECT_NE(file->commit(0600), 0);
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken" / "inner"));
    EXPECT_EQ(entries(), 1u);
}

// More than a socket buffer holds, so the writes are partial and the loop has to carry on.
TEST(WriteAll, SendsEveryByteAndReportsAGonePeer) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // 4 << 20 is 4194304 bytes, far more than a single send on a socket pair takes.
    const std::string data(4 << 20, 'x');
    std::string received;
    std::thread reader([&] {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fds[1], buf, sizeof buf)) > 0) {
            received.append(buf, static_cast<std::size_t>(n));
        }
    });
    EXPECT_EQ(orvane::base::send_all(fds[0], data), 0);
    ::shutdown(fds[0], SHUT_WR);
    reader.join();
    EXPECT_EQ(received.size(), data.size());
    ::close(fds[1]);
    // Without SIGPIPE: the test process would die of it.
    EXPECT_EQ(orvane::base::send_all(fds[0], "late"), EPIPE);
    // An empty write returns 0 without touching the socket, even though the peer is gone.
    EXPECT_EQ(orvane::base::write_all(fds[0], ""), 0);
    ::close(fds[0]);
    // After the close the descriptor is no longer valid, so the call reports EBADF.
    EXPECT_EQ(orvane::base::write_all(fds[0], "closed"), EBADF);
}

} // namespace
