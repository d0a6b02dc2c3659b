/*
 * Tests the session store against a session folder that another account can reach, either because
 * that account owns it or because it is ours and open to everyone. The fixture needs root, so that
 * it can hand planted entries to uid 65534 with lchown. It seeds the in-memory credential store
 * with a one-chunk session "mine", so any other result means a planted file was read. The
 * parameterized suites vary which folder level belongs to the other account, and what kind of
 * object sits where the session file or the resync marker should be. get_without_stalling runs get
 * on its own thread, so a blocking open turns into a test failure.
 */
#include "session_store/commands.hpp"
#include "session_store/memory_store.hpp"
#include "store_fixture.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Another user on the machine gets at the session folder: it is theirs, or it is ours but open to them, and they
// planted links, a resync marker, a FIFO or a file of their own there. The store must never return or move into the
// credential store a session it did not write, and must never wait on what it finds.
namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::repeat;
using testing::write_bytes;

// Owner of every planted entry. The expected warning in ForeignSessionFolder spells out "uid
// 65534", so that text must change together with this value.
constexpr uid_t other_uid = 65534; // nobody

class SessionFolderAttack : public testing::StoreTest<MemoryStore> {
public:
    // Skips without root, because only a privileged process can chown entries to another uid. The
    // seeded pair is a count entry of "1" plus chunk 0, which makes a complete one-chunk session
    // in the credential store.
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting files as another user needs root";
        std::filesystem::create_directories(folder());
        store.entries = {{"session_chunks", "1"}, {"session_0", "mine"}};
    }

    // As the other user would leave it: owned by them, links included.
    static void give_away(const std::filesystem::path& path) {
        // lchown changes the owner of a symlink itself, not of its target, so a planted link
        // counts as the other user's even when it points at one of our files.
        ASSERT_EQ(::lchown(path.c_str(), other_uid, other_uid), 0) << path << ": " << std::strerror(errno);
    }
    void plant_file(const std::filesystem::path& path, const std::string& bytes) {
        write_bytes(path, bytes);
        give_away(path);
    }
    void plant_link(const std::filesystem::path& link, const std::filesystem::path& target) {
        std::filesystem::create_symlink(target, link);
        give_away(link);
    }
    // The other user's session, which the store must never take for ours.
    void plant_attack() {
        // attacker.json lives in the temp root, outside the session folder, so the only path to
        // its text from the session file goes through the link.
        plant_file(tmp.path() / "attacker.json", "attacker session");
        plant_link(file(), tmp.path() / "attacker.json");
        plant_file(marker(), "");
    }

    // lstat reports on a link itself rather than its target, which lets the set test see whether a
    // regular file replaced the link or whether the link was followed.
    static mode_t mode_of(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode;
    }

    // Get, with a guard that turns a stall on a FIFO into a failure instead of a hung test.
    std::expected<std::optional<std::string>, std::string> get_without_stalling() {
        // launch::async forces a separate thread, so the main thread can still time out while get
        // is stuck in an open call.
        auto got = std::async(std::launch::async, [this] { return auth_store_get(backends()); });
        // After 60 s, each path is opened for writing without blocking. If get is blocked opening
        // a FIFO for reading, this gives it a writer so its open returns, and the close then gives
        // it end of file. Without this, got.get() below would wait forever.
        if (got.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
            ADD_FAILURE() << "get is waiting on something in the session folder";
            for (const auto& fifo : {file(), marker()})
                if (int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        }
        return got.get();
    }
};

// Our own folder, set to 0777, with the full attack planted. The store must narrow the folder to
// 0700, warn once, ignore both the marker and the link, and keep the credential store's "mine".
TEST_F(SessionFolderAttack, OurFolderOpenToOthersIsClosedAndWhatTheyPlantedIsIgnored) {
    ::chmod(folder().c_str(), 0777);
    plant_attack();

    EXPECT_EQ(auth_store_get(backends()).value(), "mine") << "the planted marker must not put the file first";
    EXPECT_EQ(store.entries.at("session_0"), "mine") << "nothing moved into the credential store";
    EXPECT_EQ(mode_of(folder()) & 0777, 0700u);
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Session folder " + folder().string() +
                                  " was writable by other users; its mode is now 0700.\n");

    // With the credential store emptied, only the file could answer. A null result shows that the
    // link to attacker.json was not followed.
    store.entries.clear();
    EXPECT_EQ(auth_store_get(backends()).value(), std::nullopt) << "the link is not followed";

    // A set that falls back to the file replaces the link itself, never what it points to.
    ASSERT_TRUE(auth_store_set(backends(), repeat("s", 14401)));
    EXPECT_TRUE(S_ISREG(mode_of(file())));
    EXPECT_EQ(read_bytes(tmp.path() / "attacker.json"), "attacker session");
    EXPECT_EQ(auth_store_get(backends()).value(), repeat("s", 14401));
}

class ForeignSessionFolder : public SessionFolderAttack, public ::testing::WithParamInterface<const char*> {};

// GetParam is either the parent "Veldaro" or the session folder "Veldaro/Orvane". Either level is
// made world-writable and handed to the other user before the attack is planted inside it.
TEST_P(ForeignSessionFolder, IsNotUsedAndTheStoreWorksFromTheCredentialStoreAlone) {
    const auto foreign = tmp.path() / GetParam();
    ::chmod(foreign.c_str(), 0777);
    give_away(foreign);
    plant_attack();

    EXPECT_EQ(auth_store_get(backends()).value(), "mine");
    EXPECT_EQ(store.entries.at("session_0"), "mine");
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Session folder " + foreign.string() +
                                  " belongs to another user (uid 65534); not using it.\n")
        << "one warning per command";
    EXPECT_EQ(mode_of(foreign) & 0777, 0777u) << "another user's folder is left alone";

    ASSERT_TRUE(auth_store_set(backends(), "new"));
    EXPECT_EQ(auth_store_get(backends()).value(), "new");
    // Small payloads still go to the credential store. An oversized one can only go to the file,
    // so set fails and carries the folder's refusal text.
    auto oversized = auth_store_set(backends(), repeat("o", 14401));
    ASSERT_FALSE(oversized) << "the payload can only go to the refused folder";
    EXPECT_NE(oversized.error().find("belongs to another user"), std::string::npos) << oversized.error();

    EXPECT_TRUE(auth_store_clear(backends()));
    EXPECT_TRUE(store.entries.empty());
    // Once clear has emptied the credential store, get has only the refused folder left, so it
    // fails where a healthy empty folder would give null.
    EXPECT_FALSE(auth_store_get(backends())) << "with nothing in the credential store, the folder's refusal shows";
    EXPECT_EQ(read_bytes(file()), "attacker session") << "nothing in their folder is touched";
    EXPECT_TRUE(std::filesystem::exists(marker()));
}

// Index 0 is the parent folder and index 1 is the session folder itself, which gives the test
// names Level/…/Parent and Level/…/Own.
INSTANTIATE_TEST_SUITE_P(Level, ForeignSessionFolder, ::testing::Values("Veldaro", "Veldaro/Orvane"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Parent" : "Own"); });

// One kind of object to put at a given path. name labels the test and its printout, and plant
// builds the object through the fixture's helpers.
struct Planted {
    const char* name;
    std::function<void(SessionFolderAttack&, const std::filesystem::path&)> plant;
};

// Without this overload, gtest would print the std::function member as raw bytes. It prints the
// case name instead.
void PrintTo(const Planted& p, std::ostream* os) {
    *os << p.name;
}

class PlantedInPlaceOfAFile : public SessionFolderAttack, public ::testing::WithParamInterface<Planted> {};

struct Planters {
    // Both the link and its target are ours and readable. Only the fact that the session path is a
    // link marks it as not the session.
    static void link_to_our_file(SessionFolderAttack& t, const std::filesystem::path& at) {
        // A file of ours, readable: only the link itself says it is not the session.
        write_bytes(t.tmp.path() / "ours.txt", "some other file of ours");
        std::filesystem::create_symlink(t.tmp.path() / "ours.txt", at);
    }
    // A FIFO of ours with mode 0600. Opening it for reading blocks until a writer appears, which
    // is the stall get_without_stalling guards against.
    static void fifo(SessionFolderAttack&, const std::filesystem::path& at) {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno);
    }
    static void others_file(SessionFolderAttack& t, const std::filesystem::path& at) {
        t.plant_file(at, "attacker session");
    }
    // A directory where a regular file is expected.
    static void folder(SessionFolderAttack&, const std::filesystem::path& at) { std::filesystem::create_directory(at); }
};

// The credential store is empty, so the session file is the only source. Every planted kind must
// read as no session, not as an error, and within the time limit.
TEST_P(PlantedInPlaceOfAFile, SessionFileReadsAsNullWithoutWaiting) {
    store.entries.clear();
    GetParam().plant(*this, file());
    auto got = get_without_stalling();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, std::nullopt);
}

// Our own regular session file sits next to the entries, and the marker path holds the planted
// kind. Getting "mine" with session_0 intact shows the odd marker did not make the store prefer
// the file.
TEST_P(PlantedInPlaceOfAFile, MarkerIsNoMarker) {
    write_bytes(file(), "a file of ours beside the entries");
    GetParam().plant(*this, marker());
    auto got = get_without_stalling();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, "mine");
    EXPECT_EQ(store.entries.at("session_0"), "mine");
}

// Each planted kind runs in both tests, named after Planted::name.
INSTANTIATE_TEST_SUITE_P(Kinds, PlantedInPlaceOfAFile,
                         ::testing::Values(Planted{"LinkToAFileOfOurs", Planters::link_to_our_file},
                                           Planted{"Fifo", Planters::fifo},
                                           Planted{"AnotherUsersFile", Planters::others_file},
                                           Planted{"Folder", Planters::folder}),
                         [](const auto& info) { return std::string(info.param.name); });

// The credential store is emptied, so only the file can answer. One byte past session_file_cap
// reads as null, exactly the cap reads back in full, and setting that same over-cap text fails
// with an "exceeds" error instead of writing a file that could not be read back.
TEST_F(SessionFolderAttack, FilesPastTheCapAreNeitherReadNorWritten) {
    store.entries.clear();
    const std::string over(session_file_cap + 1, 'x');
    write_bytes(file(), over);
    EXPECT_EQ(auth_store_get(backends()).value(), std::nullopt);

    write_bytes(file(), std::string(session_file_cap, 'x'));
    EXPECT_EQ(auth_store_get(backends()).value()->size(), session_file_cap) << "the cap itself is fine";

    auto set = auth_store_set(backends(), over);
    ASSERT_FALSE(set) << "a payload that could not be read back is refused, not stored";
    EXPECT_NE(set.error().find("exceeds"), std::string::npos) << set.error();
}

} // namespace
} // namespace orvane::session_store
