/*
 * Checks, against the in-memory store, that set, clear and get converge on the newest outcome when
 * the store fails part-way. MemoryStore counts operations against outage_after, which
 * go_away_after and come_back set and lift. operations_of measures how many operations a command
 * takes, so a test can cut it off at each of them. Afterwards expect_settled_on checks the
 * entries, fallback file and resync marker a healthy store would have.
 */
#include "session_store/commands.hpp"
#include "session_store/memory_store.hpp"
#include "store_fixture.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

// The credential store goes away (or refuses) part-way through a command and comes back later: whatever happened
// in between, get returns the newest set, and nothing after a clear.
namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::repeat;

class StoreOutage : public testing::StoreTest<MemoryStore> {
protected:
    // Restarts the count so the outage begins after the given number of operations. 0 means it
    // begins from the first.
    void go_away_after(std::size_t operations) {
        store.operations = 0;
        store.outage_after = operations;
    }
    void come_back() { store.outage_after.reset(); }

    // Where the session lives once everything is in line again, as the rules for a healthy store say.
    void expect_settled_on(const std::optional<std::string>& session) {
        EXPECT_FALSE(std::filesystem::exists(marker()));
        // Only a non-empty session of at most 14400 characters belongs in the entries, checked
        // here as one chunk, as the short sessions used here are. Empty or oversized sessions must
        // leave no entries.
        if (session && !session->empty() && session->size() <= 14400) {
            EXPECT_FALSE(std::filesystem::exists(file()));
            EXPECT_EQ(store.entries.at("session_chunks"), "1");
            EXPECT_EQ(store.entries.at("session_0"), *session);
        } else {
            EXPECT_TRUE(store.entries.empty());
        }
    }
};

// Runs the command on a throwaway store whose outage limit is never reached, and returns how many
// operations it used.
std::size_t operations_of(const std::function<void(MemoryStore&)>& command) {
    MemoryStore probe;
    probe.outage_after = 1000000;
    command(probe);
    return probe.operations;
}

TEST_F(StoreOutage, SetCutOffAtAnyPointLeavesTheNewSessionOnceTheStoreIsBack) {
    const auto steps = operations_of([&](MemoryStore& s) {
        std::ostringstream sink;
        (void)auth_store_set(Backends{s, data_dir(), sink}, "B");
    });
    // Needs more than five operations so the loop below cuts the set at several points.
    ASSERT_GT(steps, 5u);
    // cut runs up to steps inclusive, so the last round lets the whole set through. Each round
    // starts again from A with the store present.
    for (std::size_t cut = 0; cut <= steps; ++cut) {
        SCOPED_TRACE("store gone from operation " + std::to_string(cut));
        come_back();
        ASSERT_TRUE(auth_store_set(backends(), "A"));
        go_away_after(cut);
        ASSERT_TRUE(auth_store_set(backends(), "B"));
        // Away, the entries cannot be read: null when B reached them, else B from the file; never A.
        EXPECT_NE(auth_store_get(backends()).value(), "A") << "while the store is away";
        come_back();
        EXPECT_EQ(auth_store_get(backends()).value(), "B") << "once it is back";
        expect_settled_on("B");
    }
}

TEST_F(StoreOutage, ClearCutOffAtAnyPointStaysAClear) {
    store.entries = {{"session_chunks", "1"}, {"session_0", "A"}, {"session", "legacy"}};
    const auto steps = operations_of([&](MemoryStore& s) {
        // The probe starts from the same three entries as each round, so its count matches the
        // clear being cut.
        s.entries = store.entries;
        std::ostringstream sink;
        (void)auth_store_clear(Backends{s, data_dir(), sink});
    });
    for (std::size_t cut = 0; cut <= steps; ++cut) {
        SCOPED_TRACE("store gone from operation " + std::to_string(cut));
        come_back();
        store.entries = {{"session_chunks", "1"}, {"session_0", "A"}, {"session", "legacy"}};
        go_away_after(cut);
        ASSERT_TRUE(auth_store_clear(backends()));
        EXPECT_FALSE(auth_store_get(backends()).value().has_value()) << "while the store is away";
        come_back();
        EXPECT_FALSE(auth_store_get(backends()).value().has_value()) << "once it is back";
        expect_settled_on(std::nullopt);
    }
}

struct Sequence {
    const char* name;
    // Each step: a command ("set:<value>", "clear" or "get") and whether the store is away meanwhile.
    std::vector<std::pair<std::string, bool>> steps;
    std::optional<std::string> finally;
};

void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class StoreOutageSequence : public StoreOutage, public ::testing::WithParamInterface<Sequence> {};

TEST_P(StoreOutageSequence, GetAfterwardsReturnsTheNewestOutcome) {
    ASSERT_TRUE(auth_store_set(backends(), "A"));
    // Each step first sets the store away or back, then runs its command. command.substr(4) strips
    // "set:", so "set:" alone sets an empty session.
    for (const auto& [command, away] : GetParam().steps) {
        if (away)
            go_away_after(0);
        else
            come_back();
        if (command == "clear")
            ASSERT_TRUE(auth_store_clear(backends()));
        else if (command == "get")
            (void)auth_store_get(backends());
        else
            ASSERT_TRUE(auth_store_set(backends(), command.substr(4)));
    }
    come_back();
    EXPECT_EQ(auth_store_get(backends()).value(), GetParam().finally);
    expect_settled_on(GetParam().finally);
}

// EmptySetWhileAway and OversizedSetWhileAwayStaysInTheFile must end with no entries, since
// expect_settled_on keeps those sizes out of the entries.
INSTANTIATE_TEST_SUITE_P(
    Steps, StoreOutageSequence,
    ::testing::Values(
        Sequence{"TwoSetsWhileAway", {{"set:B", true}, {"set:C", true}}, "C"},
        Sequence{"SetThenClearWhileAway", {{"set:B", true}, {"clear", true}}, std::nullopt},
        Sequence{"ClearWhileAwayThenSet", {{"clear", true}, {"set:C", false}}, "C"},
        Sequence{"ClearWhileAwayThenSetWhileAway", {{"clear", true}, {"set:C", true}}, "C"},
        Sequence{"GetWhileAwayChangesNothing", {{"set:B", true}, {"get", true}}, "B"},
        Sequence{"EmptySetWhileAway", {{"set:", true}}, ""},
        Sequence{"OversizedSetWhileAwayStaysInTheFile", {{"set:" + repeat("o", 14401), true}}, repeat("o", 14401)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreOutage, SetRefusedByAReachableStoreMovesInOnceWritesWork) {
    // Only session_0 refuses writes, with the store reachable. The set falls back to the file, and
    // the first get after the refusal ends moves B into the entries and removes the file.
    store.write_failures["session_0"] = "Cannot create an item in a locked collection";
    ASSERT_TRUE(auth_store_set(backends(), "B"));
    EXPECT_EQ(read_bytes(file()), "B");
    EXPECT_EQ(auth_store_get(backends()).value(), "B") << "still refused";
    EXPECT_TRUE(std::filesystem::exists(file()));

    store.write_failures.clear();
    EXPECT_EQ(auth_store_get(backends()).value(), "B");
    expect_settled_on("B");
}

TEST_F(StoreOutage, AHandWrittenFileBesideTheEntriesIsNotMovedIn) {
    ASSERT_TRUE(auth_store_set(backends(), "A"));
    testing::write_bytes(file(), "by hand");
    // Entries win over a file written beside them, and the get leaves that file untouched.
    EXPECT_EQ(auth_store_get(backends()).value(), "A");
    EXPECT_EQ(read_bytes(file()), "by hand");
    EXPECT_EQ(store.entries.at("session_0"), "A");
}

TEST_F(StoreOutage, TheMarkerIsOwnerOnlyAndWarningsNameTheFailure) {
    ASSERT_TRUE(auth_store_set(backends(), "A"));
    go_away_after(0);
    ASSERT_TRUE(auth_store_set(backends(), "B"));
    struct stat st {};
    ASSERT_EQ(::stat(marker().c_str(), &st), 0);
    // The marker left when B could not reach the store must be readable and writable by its owner
    // only, mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Secret Service chunk 0/1 failed (Secret Service is not "
                              "available); payload length=1 chars.\n");
    // Empties the captured warnings so the next check sees only the get's warning.
    warnings.str({});
    EXPECT_EQ(auth_store_get(backends()).value(), "B");
    EXPECT_EQ(warnings.str(), "[orvane-auth-store] WARN: Secret Service read failed (Secret Service is not "
                              "available); checking fallback store.\n");
}

} // namespace
} // namespace orvane::session_store
