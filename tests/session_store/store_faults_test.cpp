/*
 * Drives auth_store_set, get and clear over MemoryStore, whose open, read and write failures can
 * be injected per entry name. A set splits the payload into chunks named session_0, session_1 and
 * so on, plus a session_chunks count entry. When a write fails or the payload is too large, the
 * whole payload goes to the session file instead, and no entries are left behind. Other cases
 * cover the older single "session" entry, file modes and replacement, a data folder that cannot be
 * resolved, and how the default data folder is found.
 */
#include "session_store/commands.hpp"
#include "session_store/memory_store.hpp"
#include "store_fixture.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::repeat;
using testing::TempDir;
using testing::write_bytes;

class StoreWithMemory : public testing::StoreTest<MemoryStore> {};

TEST_F(StoreWithMemory, ChunksAndCountEntryUnderTheServiceName) {
    // 1801 chars give count "3" and a last chunk of "b", which fits only a chunk size of 900: 900
    // + 900 + 1. At that size, 2000 chars take 3 chunks and 1000 take 2, matching the warnings
    // below.
    const auto payload = repeat("a", 1800) + "b";
    ASSERT_TRUE(auth_store_set(backends(), payload));
    EXPECT_EQ(store.service_seen, "app.veldaro.orvane.desktop");
    EXPECT_EQ(store.entries.at("session_chunks"), "3");
    EXPECT_EQ(store.entries.at("session_2"), "b");
    // When every chunk is written, the session file is not created at all.
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(auth_store_get(backends()).value(), payload);
    EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreWithMemory, FirstOfThreeChunkWritesFailingFallsBackToTheFile) {
    // The warning gives the failing chunk index and the total (0/3 for 2000 chars). Entries being
    // empty shows that the count entry was not left behind either.
    store.write_failures["session_0"] = "boom";
    const auto payload = repeat("p", 2000);
    ASSERT_TRUE(auth_store_set(backends(), payload));
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Secret Service chunk 0/3 failed (boom); "
                              "payload length=2000 chars.\n");
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(read_bytes(file()), payload);
    EXPECT_EQ(auth_store_get(backends()).value(), payload);
}

// session_0 was written before session_1 failed. Empty entries prove it was removed, so no partial
// session remains.
TEST_F(StoreWithMemory, LaterChunkFailureRemovesTheChunksAlreadyWritten) {
    store.write_failures["session_1"] = "full";
    ASSERT_TRUE(auth_store_set(backends(), repeat("q", 1000)));
    EXPECT_NE(warnings.str().find("chunk 1/2 failed (full)"), std::string::npos);
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(StoreWithMemory, ChunkOpenFailureIsReportedLikeAWriteFailure) {
    store.open_failures["session_0"] = "cannot open";
    ASSERT_TRUE(auth_store_set(backends(), "x"));
    EXPECT_NE(warnings.str().find("chunk 0/1 failed (cannot open); payload length=1 chars."), std::string::npos);
    EXPECT_EQ(read_bytes(file()), "x");
}

// A failing count entry falls back to the file like a chunk failure does, but adds no warning
// line.
TEST_F(StoreWithMemory, CountEntryWriteFailureFallsBackSilently) {
    store.write_failures["session_chunks"] = "denied";
    ASSERT_TRUE(auth_store_set(backends(), "payload"));
    EXPECT_EQ(warnings.str(), "");
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(read_bytes(file()), "payload");
}

// A read failure of kind Other on the older "session" entry only warns, then get goes on to the
// file.
TEST_F(StoreWithMemory, LegacyReadFailureWarnsAndUsesTheFile) {
    store.read_failures["session"] = ReadFailure{ReadFailure::Kind::Other, "bus gone"};
    write_bytes(file(), "from file");
    EXPECT_EQ(auth_store_get(backends()).value(), "from file");
    EXPECT_EQ(warnings.str(),
              "[orvane-auth-store] WARN: Secret Service read failed (bus gone); checking fallback store.\n");
}

// An open failure, unlike a read failure, ends get with the open error, even though a readable
// file is present.
TEST_F(StoreWithMemory, LegacyOpenFailureFailsGetWithoutConsultingTheFile) {
    store.open_failures["session"] = "no access";
    write_bytes(file(), "from file");
    auto got = auth_store_get(backends());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "no access");
}

// An older "session" entry that was already there is removed when the payload goes to the file, so
// it cannot later shadow the file.
TEST_F(StoreWithMemory, PayloadOverCapacityWarnsAndLeavesNoEntry) {
    const auto payload = repeat("z", 14401);
    store.entries["session"] = "old";
    ASSERT_TRUE(auth_store_set(backends(), payload));
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Session payload (14401 chars) exceeds Secret Service chunk "
                              "capacity; using local fallback file.\n");
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(read_bytes(file()), payload);
}

// An empty payload is stored as a zero-length file and reads back as an empty string, not as null.
TEST_F(StoreWithMemory, EmptyPayloadIsAnEmptyFileAndReadsBackEmpty) {
    ASSERT_TRUE(auth_store_set(backends(), ""));
    EXPECT_EQ(warnings.str(), "");
    ASSERT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(std::filesystem::file_size(file()), 0u);
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got && got->has_value());
    EXPECT_EQ(**got, "");
}

TEST_F(StoreWithMemory, InvalidUtf8InTheFileReadsAsNullWithoutWarning) {
    write_bytes(file(), "ok\xFF\xFE");
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->has_value());
    EXPECT_EQ(warnings.str(), "");
}

// Even a get that finds nothing creates both folder levels, each with mode 0700.
TEST_F(StoreWithMemory, GetCreatesTheFoldersOwnerOnlyAndFindsNothing) {
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->has_value());
    for (auto dir : {tmp.path() / "Veldaro", tmp.path() / "Veldaro" / "Orvane"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
}

// The old file is longer and 0644. After the set it is 0600, and the folder holds a single entry,
// so no temporary file remains.
TEST_F(StoreWithMemory, FallbackFileIsOwnerOnlyAndReplacedWhole) {
    write_bytes(file(), "an older and much longer session text");
    ::chmod(file().c_str(), 0644);
    ASSERT_TRUE(auth_store_set(backends(), repeat("n", 14401)));
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(file().parent_path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

// Once a later set succeeds in the credential store, the fallback file is deleted, so get cannot
// return the stale "first".
TEST_F(StoreWithMemory, SuccessfulSetAfterAFallbackDeletesTheFile) {
    store.write_failures["session_0"] = "locked";
    ASSERT_TRUE(auth_store_set(backends(), "first"));
    ASSERT_TRUE(std::filesystem::exists(file()));
    store.write_failures.clear();
    ASSERT_TRUE(auth_store_set(backends(), "second"));
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(auth_store_get(backends()).value(), "second");
}

// The 5-byte unit holds a NUL and a two-byte UTF-8 letter, and the length form of the string
// constructor keeps the NUL. 200000 repeats make 1,000,000 bytes, which goes to the file. The
// 3-byte "x\0y" fits in chunks and must also come back whole.
TEST_F(StoreWithMemory, NulCharactersAndAMegabyteReadBackByteForByte) {
    std::string payload = repeat(std::string("a\0b\xC3\xA9", 5), 200000);
    ASSERT_GE(payload.size(), 1000000u);
    ASSERT_TRUE(auth_store_set(backends(), payload));
    EXPECT_EQ(read_bytes(file()), payload);
    EXPECT_EQ(auth_store_get(backends()).value(), payload);

    const std::string short_with_nul("x\0y", 3);
    ASSERT_TRUE(auth_store_set(backends(), short_with_nul));
    EXPECT_EQ(auth_store_get(backends()).value(), short_with_nul);
}

// clear removes chunks, the count entry, the older "session" entry and the file.
TEST_F(StoreWithMemory, ClearRemovesEntriesAndFile) {
    store.entries = {{"session_chunks", "1"}, {"session_0", "a"}, {"session", "legacy"}};
    write_bytes(file(), "file");
    ASSERT_TRUE(auth_store_clear(backends()));
    EXPECT_TRUE(store.entries.empty());
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// Here the data folder resolver always fails, so any path that needs the session file gets its
// error text.
class StoreWithoutDataDir : public ::testing::Test {
protected:
    Backends backends() {
        return Backends{store,
                        [] {
                            return std::expected<std::filesystem::path, std::string>(
                                std::unexpect, "Unable to resolve local data directory");
                        },
                        warnings};
    }
    MemoryStore store;
    std::ostringstream warnings;
};

// get and an oversized set both need the folder and return the resolver's error. clear still
// reports success.
TEST_F(StoreWithoutDataDir, GetAndSetReportItClearIgnoresIt) {
    auto got = auth_store_get(backends());
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "Unable to resolve local data directory");
    auto set = auth_store_set(backends(), repeat("x", 14401));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "Unable to resolve local data directory");
    EXPECT_TRUE(auth_store_clear(backends()));
}

// A payload that fits in the credential store never asks for the data folder.
TEST_F(StoreWithoutDataDir, CredentialPayloadNeedsNoDataDir) {
    ASSERT_TRUE(auth_store_set(backends(), "in the keyring"));
    EXPECT_EQ(auth_store_get(backends()).value(), "in the keyring");
}

// An absolute XDG_DATA_HOME is used as it is. A relative one is ignored in favour of
// HOME/.local/share.
TEST(DefaultDataDir, PrefersAnAbsoluteXdgDataHome) {
    ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    EXPECT_EQ(default_data_dir().value(), "/somewhere/data");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(default_data_dir().value(), "/home/someone/.local/share");
}

// A regular file named Veldaro blocks the creation of the folder tree, and the error carries the
// system's "Not a directory" text.
TEST(SessionFilePath, ReportsTheSystemErrorWhenAFolderCannotBeMade) {
    TempDir tmp;
    write_bytes(tmp.path() / "Veldaro", "a file where a folder should be");
    auto path = session_file_path([&] { return std::expected<std::filesystem::path, std::string>(tmp.path()); });
    ASSERT_FALSE(path);
    EXPECT_NE(path.error().find("Not a directory"), std::string::npos) << path.error();
}

} // namespace
} // namespace orvane::session_store
