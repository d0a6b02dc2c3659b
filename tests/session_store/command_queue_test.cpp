#include "session_store/command_queue.hpp"
#include "session_store/commands.hpp"
#include "session_store/memory_store.hpp"
#include "store_fixture.hpp"

#include <future>
#include <gtest/gtest.h>
#include <sstream>

// A credential store that never answers holds a command until its time is up. The commands called meanwhile wait
// behind it in the queue, and that wait counts against their own time: each is answered within the bound of its
// call, with the session the rules give when the store is missing.
namespace orvane::session_store {
namespace {

using namespace std::chrono_literals;

// Short, so the case takes about one budget; the same proportion of the bound is left for the session file as in
// the program (60 s of 65 s would be too generous here to tell one budget from two).
constexpr std::chrono::milliseconds budget{1500};
constexpr std::chrono::milliseconds bound = budget + budget / 3;

struct Answer {
    std::string text; // "ok", "null", the session in quotes, or "failed: ..."
    CommandClock::time_point called;
    CommandClock::time_point answered;
};

class QueuedBehindAHungStore : public testing::StoreTest<MemoryStore> {
protected:
    using Command = std::function<std::string(const Backends&)>;

    // Calls `command` now, as the page does; the answer arrives when the queue has run it.
    std::future<Answer> call(Command command) {
        auto answer = std::make_shared<std::promise<Answer>>();
        auto future = answer->get_future();
        const auto called = CommandClock::now();
        queue.post([this, command = std::move(command), answer, called](CommandClock::time_point until) {
            store.until = until;
            auto text = command(backends());
            answer->set_value({std::move(text), called, CommandClock::now()});
        });
        return future;
    }

    static std::string done(const std::expected<void, std::string>& r) { return r ? "ok" : "failed: " + r.error(); }
    static std::string got(const std::expected<std::optional<std::string>, std::string>& r) {
        if (!r)
            return "failed: " + r.error();
        return *r ? "\"" + **r + "\"" : "null";
    }

    CommandQueue queue{budget}; // ends its thread before the fixture's store and folder go
};

TEST_F(QueuedBehindAHungStore, EveryCommandIsAnsweredWithinTheBoundOfItsCall) {
    store.entries = {{"session_chunks", "1"}, {"session_0", "A"}};
    store.hang_after = 0;

    std::vector<std::future<Answer>> pending;
    pending.push_back(call([](const Backends& b) { return done(auth_store_clear(b)); }));
    pending.push_back(call([](const Backends& b) { return got(auth_store_get(b)); }));
    pending.push_back(call([](const Backends& b) { return done(auth_store_set(b, "B")); }));
    pending.push_back(call([](const Backends& b) { return got(auth_store_get(b)); }));

    const std::vector<std::string> expected{"ok", "null", "ok", "\"B\""};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Guards against a hang only; the bound itself is checked below.
        ASSERT_EQ(pending[i].wait_for(30s), std::future_status::ready) << "command " << i << " never answered";
        const auto answer = pending[i].get();
        EXPECT_EQ(answer.text, expected[i]) << "command " << i;
        EXPECT_LT(answer.answered - answer.called, bound)
            << "command " << i << " answered "
            << std::chrono::duration_cast<std::chrono::milliseconds>(answer.answered - answer.called).count()
            << " ms after its call";
    }
    // The store never answered, so nothing in it changed; the marker keeps the clear and the set above it.
    EXPECT_EQ(store.entries.at("session_0"), "A");
    EXPECT_TRUE(std::filesystem::exists(marker()));
}

} // namespace
} // namespace orvane::session_store
