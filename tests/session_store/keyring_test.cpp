/*
 * Checks how SecretServiceStore lays a session out in the real session keyring and how the
 * commands read it back, using the StoreTest fixture's store, backends, fallback file and
 * warnings. Sessions go into session_0 onwards, at most 900 characters each, with a session_chunks
 * count. The cases cover chunk sizes, the older single session entry, stray chunks, damaged counts
 * and the fallback file. secret-tool writes or reads entries the way another client would.
 */
#include "keyring_control.hpp"
#include "session_store/chunks.hpp"
#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"
#include "store_fixture.hpp"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

// Runs inside tests/support/keyring-session.sh: a private D-Bus session with an unlocked gnome-keyring.
namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::repeat;
using testing::TempDir;
using testing::write_bytes;

std::string run(const std::string& command) {
    return testing::run_command(command);
}

// Every item this store could have written, whatever its user name; cases share one keyring and must not see each
// other's leftovers.
void clear_all_items() {
    run("secret-tool clear service app.veldaro.orvane.desktop");
}

class Keyring : public testing::StoreTest<SecretServiceStore> {
protected:
    // probe_secret_service must find the keyring before anything is cleared or written, and each
    // case starts and ends with no items for the service.
    void SetUp() override {
        ASSERT_TRUE(probe_secret_service()) << "run through keyring-session.sh";
        clear_all_items();
    }
    void TearDown() override { clear_all_items(); }

    // Writes an entry directly through the store, bypassing the commands, to build layouts the
    // commands would not write themselves.
    void put(const std::string& user, const std::string& secret) {
        ASSERT_TRUE(store.open(service_name, user).value()->write(secret));
    }
    // An absent entry reads as none. Any other read failure is flagged as a failed expectation and
    // also reads as none.
    std::optional<std::string> entry(const std::string& user) {
        auto text = store.open(service_name, user).value()->read();
        if (!text) {
            EXPECT_EQ(text.error().kind, ReadFailure::Kind::NoEntry) << text.error().text;
            return std::nullopt;
        }
        return *text;
    }
    // Scans session_0 to session_16, one name past the 16-chunk limit, so a stray seventeenth
    // chunk also shows up.
    std::vector<std::string> chunk_entries_left() {
        std::vector<std::string> left;
        for (int i = 0; i <= 16; ++i)
            if (entry("session_" + std::to_string(i)))
                left.push_back("session_" + std::to_string(i));
        return left;
    }
};

struct RoundTrip {
    const char* name;
    std::string payload;
    std::optional<std::string> count; // count entry after set; none when the payload went to the file
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class KeyringRoundTrip : public Keyring, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(KeyringRoundTrip, ReadsBackWhatWasSetFromTheRightPlace) {
    const auto& c = GetParam();
    ASSERT_TRUE(auth_store_set(backends(), c.payload));
    EXPECT_EQ(entry("session_chunks"), c.count);
    EXPECT_EQ(std::filesystem::exists(file()), !c.count.has_value());
    if (c.count) {
        const auto n = std::stoul(*c.count);
        EXPECT_EQ(chunk_entries_left().size(), n);
        // Chunks hold up to 900 characters, so the last one holds (chars-1)%900+1. 901 characters
        // give 900%900+1 = 1, and 14400 give 14399%900+1 = 900.
        EXPECT_EQ(char_count(*entry("session_" + std::to_string(n - 1))), (char_count(c.payload) - 1) % 900 + 1);
    } else {
        EXPECT_TRUE(chunk_entries_left().empty());
    }
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got && got->has_value());
    EXPECT_EQ(**got, c.payload);
}

// Empty and over-14400-character payloads go to the file. NonBmp900 is 900 four-byte sequences,
// 3600 bytes, yet still one chunk, so the limit counts characters. WithNul checks that an embedded
// NUL survives.
INSTANTIATE_TEST_SUITE_P(Lengths, KeyringRoundTrip,
                         ::testing::Values(RoundTrip{"Empty", "", std::nullopt}, RoundTrip{"One", "x", "1"},
                                           RoundTrip{"Exactly900", repeat("a", 900), "1"},
                                           RoundTrip{"Chars901", repeat("b", 901), "2"},
                                           RoundTrip{"Full14400", repeat("c", 14400), "16"},
                                           RoundTrip{"Over14401", repeat("d", 14401), std::nullopt},
                                           RoundTrip{"NonBmp900", repeat("\xF0\x9F\x98\x80", 900), "1"},
                                           RoundTrip{"WithNul", std::string("a\0b", 3), "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keyring, SecretToolReadsWhatTheStoreWrote) {
    ASSERT_TRUE(auth_store_set(backends(), repeat("k", 901)));
    // 901 characters split as 900 plus 1, so secret-tool sees a count of 2 and a second chunk
    // holding one k.
    EXPECT_EQ(run("secret-tool lookup service app.veldaro.orvane.desktop username session_chunks"), "2");
    EXPECT_EQ(run("secret-tool lookup service app.veldaro.orvane.desktop username session_1"), "k");
}

TEST_F(Keyring, LegacyEntryWrittenBySecretToolIsReadThenDeletedBySet) {
    // Writes the older single entry under the user name session, as another client would.
    run("printf 'old session' | secret-tool store --label=legacy service app.veldaro.orvane.desktop username session");
    EXPECT_EQ(auth_store_get(backends()).value(), "old session");
    ASSERT_TRUE(auth_store_set(backends(), "new"));
    // After a set, only the chunked layout remains.
    EXPECT_EQ(entry("session"), std::nullopt);
    EXPECT_EQ(auth_store_get(backends()).value(), "new");
}

TEST_F(Keyring, LegacyEntryThatIsNotTextWarnsAndFallsBackToTheFile) {
    // The \377 byte is not valid UTF-8, so the read fails with that reason, a warning is written
    // and the file is used.
    run("printf 'bad \\377 bytes' | secret-tool store --label=legacy service app.veldaro.orvane.desktop username "
        "session");
    write_bytes(file(), "file text");
    EXPECT_EQ(auth_store_get(backends()).value(), "file text");
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Secret Service read failed (The stored secret is "
                              "not valid UTF-8); checking fallback store.\n");
}

TEST_F(Keyring, EmptyLegacyEntryIsAPayloadAndClearDeletesIt) {
    // An empty older entry counts as a stored empty session, not as absence.
    put("session", "");
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got && got->has_value());
    EXPECT_EQ(**got, "");
    ASSERT_TRUE(auth_store_clear(backends()));
    EXPECT_EQ(entry("session"), std::nullopt);
}

TEST_F(Keyring, CredentialPayloadWinsOverASessionFile) {
    ASSERT_TRUE(auth_store_set(backends(), "from keyring"));
    write_bytes(file(), "written by hand");
    EXPECT_EQ(auth_store_get(backends()).value(), "from keyring");
}

TEST_F(Keyring, ChunksWithoutCountEntryAreIgnoredAndAllSixteenCleared) {
    for (int i = 0; i < 16; ++i)
        put("session_" + std::to_string(i), "orphan");
    write_bytes(file(), "file text");
    // Without session_chunks the sixteen chunks are ignored and the file is read. Clear still
    // deletes all of them.
    EXPECT_EQ(auth_store_get(backends()).value(), "file text");
    ASSERT_TRUE(auth_store_clear(backends()));
    EXPECT_TRUE(chunk_entries_left().empty());
}

TEST_F(Keyring, MissingChunkFallsBackToLegacyThenFileThenNull) {
    put("session_chunks", "3");
    put("session_0", "a");
    put("session_2", "c");
    // A count of 3 with session_1 missing makes the chunks unusable. With nothing else stored, get
    // returns null; once the file exists get returns its text, and once the older entry exists it
    // wins over the file.
    EXPECT_FALSE(auth_store_get(backends()).value().has_value());
    write_bytes(file(), "file");
    EXPECT_EQ(auth_store_get(backends()).value(), "file");
    put("session", "legacy");
    EXPECT_EQ(auth_store_get(backends()).value(), "legacy");
}

struct CountText {
    const char* name;
    const char* text;
    bool get_uses_chunks;
    int cleared; // chunk entries deleted by clear, out of 17 present
};

void PrintTo(const CountText& c, std::ostream* os) {
    *os << c.name;
}

class KeyringCountEntry : public Keyring, public ::testing::WithParamInterface<CountText> {
protected:
    void SetUp() override {
        Keyring::SetUp();
        // Seventeen entries whose texts run from 'a' to 'q', so a count read as 3 gives "abc" and
        // clear leaves a countable remainder.
        for (int i = 0; i <= 16; ++i)
            put("session_" + std::to_string(i), std::string(1, static_cast<char>('a' + i)));
        put("session_chunks", GetParam().text);
    }
};

TEST_P(KeyringCountEntry, GetReadsOnlyInRangeCounts) {
    auto got = auth_store_get(backends());
    ASSERT_TRUE(got);
    if (GetParam().get_uses_chunks)
        EXPECT_EQ(got->value_or("<null>"), "abc");
    else
        EXPECT_FALSE(got->has_value());
}

TEST_P(KeyringCountEntry, ClearDeletesTheParsedNumberCappedAtSixteen) {
    clear_credential_entries(store);
    // "+3" deletes session_0 to session_2 and leaves 14. "17" is capped at 16 and leaves
    // session_16, and text that does not parse also clears 16. The count entry goes in every case.
    EXPECT_EQ(chunk_entries_left().size(), static_cast<size_t>(17 - GetParam().cleared));
    EXPECT_EQ(entry("session_chunks"), std::nullopt);
}

// Of these texts only "+3" is accepted by get. Zero, 17, surrounding spaces, a minus sign and
// letters all make get ignore the chunks.
INSTANTIATE_TEST_SUITE_P(Texts, KeyringCountEntry,
                         ::testing::Values(CountText{"PlusThree", "+3", true, 3}, CountText{"Zero", "0", false, 0},
                                           CountText{"Seventeen", "17", false, 16},
                                           CountText{"SpaceBefore", " 3", false, 16},
                                           CountText{"SpaceAfter", "3 ", false, 16},
                                           CountText{"MinusOne", "-1", false, 16},
                                           CountText{"Letters", "three", false, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyringDefaults, DefaultCommandsUseTheRunningKeyring) {
    TempDir tmp;
    // Uses the default backends, so no fixture clears items or sets XDG_DATA_HOME. This case does
    // both itself.
    clear_all_items();
    ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    ASSERT_TRUE(auth_store_set("default backends"));
    // A short payload lands whole in session_0, read here through secret-tool.
    EXPECT_EQ(run("secret-tool lookup service app.veldaro.orvane.desktop username session_0"), "default backends");
    EXPECT_EQ(auth_store_get().value(), "default backends");
    ASSERT_TRUE(auth_store_clear());
    EXPECT_FALSE(auth_store_get().value().has_value());
}

} // namespace
} // namespace orvane::session_store
