/*
 * Checks that setting the session survives being cut short. EndingStore wraps the memory store so
 * each entry read, write or remove first calls a step callback. set_ending_at passes the same
 * callback to the backends' before_folder_change, so it can throw ProcessEnds before any chosen
 * step. InterruptedSet first runs the set uncut to count its steps, then rebuilds the old session
 * with start_over for every cut point and checks what the next get finds. FullDisk lowers the file
 * size limit so the session file cannot be written, and the last test checks which leftover
 * temporary files the next command removes.
 */
#include "session_store/commands.hpp"
#include "session_store/memory_store.hpp"
#include "temp_dir.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/resource.h>

// A set that never finishes: the process ends after any of its steps (an entry read, written or deleted, a file of
// the session folder written or deleted), or the disk takes no new file. The next process must find the old session
// or the new one, whole.
namespace orvane::session_store {
namespace {

using testing::read_bytes;
using testing::repeat;
using testing::TempDir;

// Thrown where the process ends; nothing of the command runs after it.
struct ProcessEnds {};

// The memory store, with every entry access counted as one step of the command.
class EndingStore final : public CredentialStore {
public:
    // Holds the memory store by reference, so whatever the wrapped entries change is what the test
    // later reads through a plain backend.
    EndingStore(MemoryStore& store, std::function<void()> step) : store_(store), step_(std::move(step)) {}
    std::expected<std::unique_ptr<CredentialEntry>, std::string> open(std::string_view service,
                                                                      std::string_view user) override {
        // Opening an entry takes no step, and a failed open is returned without being wrapped.
        auto entry = store_.open(service, user);
        if (!entry)
            return entry;
        return std::make_unique<Entry>(std::move(*entry), step_);
    }

private:
    class Entry final : public CredentialEntry {
    public:
        // Keeps a reference to the EndingStore's callback, so an entry can only be used while the
        // store that opened it lives.
        Entry(std::unique_ptr<CredentialEntry> inner, std::function<void()>& step)
            : inner_(std::move(inner)), step_(step) {}
        std::expected<std::string, ReadFailure> read() override {
            // The step comes before the access, so a ProcessEnds thrown here leaves the entry as
            // it was.
            step_();
            return inner_->read();
        }
        std::expected<void, std::string> write(std::string_view secret) override {
            step_();
            return inner_->write(secret);
        }
        std::expected<void, std::string> remove() override {
            step_();
            return inner_->remove();
        }

    private:
        std::unique_ptr<CredentialEntry> inner_;
        std::function<void()>& step_;
    };

    MemoryStore& store_;
    std::function<void()> step_;
};

// The switch in start_over treats Entries and File alike; which of the two the old session lands
// in is left to auth_store_set and the session's size.
enum class Home { None, Entries, Legacy, File, Pending };

struct Switch {
    const char* name;
    Home old_home;
    std::string old_session;
    std::string new_session;
};

void PrintTo(const Switch& s, std::ostream* os) {
    *os << s.name;
}

class InterruptedSet : public ::testing::TestWithParam<Switch> {
protected:
    // The folder lambda reads tmp when it is called, so it follows the new TempDir that start_over
    // makes for each cut point.
    Backends backends(CredentialStore& credentials) {
        return Backends{credentials, [this] { return std::expected<std::filesystem::path, std::string>(tmp->path()); },
                        warnings};
    }

    // A fresh keyring and folder holding the old session where the case puts it.
    void start_over() {
        tmp.emplace();
        store.entries.clear();
        const auto& c = GetParam();
        switch (c.old_home) {
        case Home::None:
            return;
        case Home::Legacy:
            store.entries["session"] = c.old_session;
            return;
        case Home::Pending: // written while the keyring was away: file and marker, and an older session in the entries
            store.entries = {{"session_chunks", "1"}, {"session_0", "older"}};
            store.outage_after = 0;
            break;
        case Home::Entries:
        case Home::File:
            break;
        }
        // Setup goes through the plain memory store, so it takes no steps. Afterwards the outage
        // is lifted and the operation count zeroed, so neither carries into the set being cut.
        ASSERT_TRUE(auth_store_set(backends(store), c.old_session));
        store.outage_after.reset();
        store.operations = 0;
    }

    // Runs the set and ends the process before step `end_at` (none: the set runs to its end). Whether it ended.
    bool set_ending_at(std::optional<std::size_t> end_at, std::size_t* steps = nullptr) {
        std::size_t taken = 0;
        // Steps are numbered from 0. With end_at 0 the throw comes before the first access; with
        // end_at equal to the full count, no step reaches it and the set finishes.
        auto step = [&] {
            if (end_at && taken == *end_at)
                throw ProcessEnds{};
            ++taken;
        };
        EndingStore ending(store, step);
        auto b = backends(ending);
        // Folder changes share the counter with entry accesses, so a cut can also fall between two
        // file operations.
        b.before_folder_change = step;
        bool ended = false;
        try {
            // A set that runs to its end must succeed; one that is cut short never returns here.
            EXPECT_TRUE(auth_store_set(b, GetParam().new_session));
        } catch (const ProcessEnds&) {
            ended = true;
        }
        // The uncut first run uses this figure as the number of cut points to try.
        if (steps)
            *steps = taken;
        return ended;
    }

    // With no old home, the earlier state is no session at all, so the get must find null rather
    // than the case's old_session text.
    std::optional<std::string> old_or_none() const {
        if (GetParam().old_home == Home::None)
            return std::nullopt;
        return GetParam().old_session;
    }

    std::optional<TempDir> tmp;
    MemoryStore store;
    std::ostringstream warnings;
};

// Long values are shown by their first 12 characters and their size, so a 2600-character session
// prints 12 a's and "... (2600 bytes)".
std::string shown(const std::optional<std::string>& s) {
    if (!s)
        return "null";
    return s->size() > 12 ? s->substr(0, 12) + "... (" + std::to_string(s->size()) + " bytes)" : "\"" + *s + "\"";
}

TEST_P(InterruptedSet, TheNextProcessFindsTheOldSessionOrTheNewOne) {
    const auto& c = GetParam();
    start_over();
    std::size_t steps = 0;
    ASSERT_FALSE(set_ending_at(std::nullopt, &steps));
    // More than two steps means some cuts fall between steps, not only before the first and after
    // the last.
    ASSERT_GT(steps, 2u);
    for (std::size_t end_at = 0; end_at <= steps; ++end_at) {
        SCOPED_TRACE("process ended before step " + std::to_string(end_at) + " of " + std::to_string(steps));
        start_over();
        // Every cut point below the step count ends the set early; at the count itself, the set
        // completes.
        ASSERT_EQ(set_ending_at(end_at), end_at < steps);

        auto got = auth_store_get(backends(store));
        ASSERT_TRUE(got) << got.error();
        // Comparing optionals keeps no session distinct from an empty one, which matters for
        // ChunksToAnEmptySession.
        const bool is_old = *got == old_or_none();
        const bool is_new = *got == std::optional(c.new_session);
        EXPECT_TRUE(is_old || is_new) << "found " << shown(*got);
        if (end_at == 0) {
            EXPECT_TRUE(is_old) << "nothing was done yet";
        }
        if (end_at == steps) {
            EXPECT_TRUE(is_new) << "the set was done";
        }
        // What one get found stays the session, and whatever the ended set left behind, the next commands work.
        EXPECT_EQ(auth_store_get(backends(store)).value(), *got);
        ASSERT_TRUE(auth_store_set(backends(store), "C"));
        EXPECT_EQ(auth_store_get(backends(store)).value(), "C");
        ASSERT_TRUE(auth_store_clear(backends(store)));
        EXPECT_FALSE(auth_store_get(backends(store)).value().has_value());
    }
}

// At 900 characters a chunk, 2500 needs three chunks, 1000 two, 2600 three and 14000 sixteen.
// 14401 is more than sixteen chunks hold, so it goes to the file, as do 15000 and 20000.
INSTANTIATE_TEST_SUITE_P(
    Homes, InterruptedSet,
    ::testing::Values(Switch{"ChunksToFewerChunks", Home::Entries, repeat("a", 2500), repeat("b", 1000)},
                      Switch{"ChunksToMoreChunks", Home::Entries, repeat("a", 900), repeat("b", 2600)},
                      Switch{"SixteenChunksToThree", Home::Entries, repeat("a", 14000), repeat("b", 2600)},
                      Switch{"ChunksToTheFile", Home::Entries, repeat("a", 2600), repeat("b", 14401)},
                      Switch{"ChunksToAnEmptySession", Home::Entries, repeat("a", 1000), ""},
                      Switch{"FileToChunks", Home::File, repeat("a", 20000), repeat("b", 1000)},
                      Switch{"FileToFile", Home::File, repeat("a", 20000), repeat("b", 15000)},
                      Switch{"LegacyEntryToChunks", Home::Legacy, "legacy", repeat("b", 1000)},
                      Switch{"PendingFileToChunks", Home::Pending, "pending", repeat("b", 1000)},
                      Switch{"NothingToChunks", Home::None, "", repeat("b", 1000)}),
    [](const auto& info) { return std::string(info.param.name); });

// The session file cannot be written: a file size limit makes every write past its first bytes fail, as a full disk
// does.
class FullDisk : public ::testing::Test {
protected:
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Restores the limit even when a test stopped between disk_full and its own end_disk_full.
    void TearDown() override {
        end_disk_full();
        std::signal(SIGXFSZ, saved_signal_);
    }
    void disk_full() {
        rlimit tight = saved_;
        // 64 bytes lets a file be created, but leaves no room for a session file of more than
        // 14400 characters.
        tight.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    void end_disk_full() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

    Backends backends() {
        return Backends{store, [this] { return std::expected<std::filesystem::path, std::string>(tmp.path()); },
                        warnings};
    }
    std::filesystem::path folder() const { return tmp.path() / "Veldaro" / "Orvane"; }

    TempDir tmp;
    MemoryStore store;
    std::ostringstream warnings;

private:
    rlimit saved_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

TEST_F(FullDisk, ASetThatCannotSaveTheNewSessionKeepsTheOldOne) {
    struct Case {
        const char* name;
        std::string old_session;
        std::string new_session;
    };
    for (const auto& c : {Case{"entries to entries", repeat("a", 2600), repeat("b", 1000)},
                          Case{"entries to the file", repeat("a", 2600), repeat("b", 14401)},
                          Case{"file to entries", repeat("a", 14401), repeat("b", 1000)},
                          Case{"file to file", repeat("a", 14401), repeat("b", 14401)}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(auth_store_clear(backends()));
        ASSERT_TRUE(auth_store_set(backends(), c.old_session));
        // Copied before the set, so any entry it touched before failing shows up in the
        // comparison.
        const auto entries_before = store.entries;

        disk_full();
        auto set = auth_store_set(backends(), c.new_session);
        end_disk_full();
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), "File too large (os error 27)");
        EXPECT_EQ(store.entries, entries_before) << "no entry touched";
        EXPECT_EQ(auth_store_get(backends()).value(), c.old_session);
        std::size_t files = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder()))
            ++files;
        // Only an old session of more than 14400 characters has a file of its own; any other file
        // would be a leftover of the failed write.
        EXPECT_EQ(files, c.old_session.size() > 14400 ? 1u : 0u) << "nothing left of the failed write";
    }
}

// Only regular files named .session.json or .session.resync plus exactly six more characters count
// as leftovers. A missing leading dot, one character fewer or more, another base name, a directory
// or a link keeps the entry.
TEST(InterruptedWrite, TheNextCommandRemovesTheTemporaryFilesOfWritesCutShort) {
    TempDir tmp;
    MemoryStore store;
    std::ostringstream warnings;
    Backends b{store, [&] { return std::expected<std::filesystem::path, std::string>(tmp.path()); }, warnings};
    const auto folder = tmp.path() / "Veldaro" / "Orvane";
    std::filesystem::create_directories(folder);
    for (const char* left : {".session.jsonAb3xYz", ".session.resync0a9Zq1"})
        testing::write_bytes(folder / left, "half a session");
    // Not of an interrupted write: other names, and what is not a regular file.
    for (const char* kept : {".session.jsonAb3xY", ".session.json-Ab3xYz", "session.jsonAb3xYz", ".notes.txtAb3xYz"})
        testing::write_bytes(folder / kept, "kept");
    std::filesystem::create_directory(folder / ".session.jsonFolder");
    // The link points at a regular file, so it survives only if the cleanup looks at the link
    // itself and does not follow it.
    std::filesystem::create_symlink(folder / "session.jsonAb3xYz", folder / ".session.jsonLinkAb");

    // A plain get is enough to start the cleanup; it must still succeed with the folder full of
    // strangers.
    ASSERT_TRUE(auth_store_get(b));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{".session.jsonAb3xY", ".session.json-Ab3xYz", "session.jsonAb3xYz",
                                           ".notes.txtAb3xYz", ".session.jsonFolder", ".session.jsonLinkAb"}));
}

} // namespace
} // namespace orvane::session_store
