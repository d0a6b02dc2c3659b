#include "keyring_control.hpp"
#include "prompter_stand_in.hpp"
#include "session_store/command_queue.hpp"
#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"
#include "support/scoped_env.hpp"
#include "temp_dir.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

// Runs inside tests/support/keyring-session.sh --activatable: the bus starts gnome-keyring on demand, as a desktop's
// does, and a keyring started that way is locked. The keyring dies right after a set; the next command wakes a
// locked keyring, which asks the desktop's prompter for the password. Nobody answers that dialog, or the keyring
// dies while it is up. Either way the command shows at most one dialog and ends, and a sign-out is on record before
// the command waits on anything.
namespace orvane::session_store {
namespace {

using namespace testing;
using namespace std::chrono_literals;

enum class Command { Clear, Set, Get };
enum class Ending { NobodyAnswers, KeyringDiesDuringThePrompt };

struct Case {
    const char* name;
    Command command;
    Ending ending;
    std::optional<std::string> settled; // the session once an unlocked keyring is back
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A short prompt deadline where nobody answers, so the case does not wait the full minute; the real deadline where
// the keyring's death must end the wait.
std::chrono::milliseconds prompt_deadline_for(Ending ending) {
    return ending == Ending::NobodyAnswers ? std::chrono::milliseconds(3000) : prompt_deadline;
}

class KeyringActivationBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keyring_answers()) << "run through keyring-session.sh --activatable";
        run_command("secret-tool clear service app.veldaro.orvane.desktop");
        data_home_.emplace("XDG_DATA_HOME", tmp_.path().c_str());
    }
    void TearDown() override {
        data_home_.reset();
        // The next case finds the keyring the session started, unlocked and empty.
        if (keyring_answers())
            kill_keyring_owner();
        start_keyring();
        run_command("secret-tool clear service app.veldaro.orvane.desktop");
    }

    template <typename Result> Result command(std::chrono::milliseconds prompt, Result (*run)(const Backends&)) {
        SecretServiceStore store(service_deadline, prompt);
        return run(Backends{store, [this] { return std::expected<std::filesystem::path, std::string>(tmp_.path()); },
                            warnings_});
    }
    std::expected<void, std::string> set(const std::string& value, std::chrono::milliseconds prompt) {
        SecretServiceStore store(service_deadline, prompt);
        return auth_store_set(
            Backends{store, [this] { return std::expected<std::filesystem::path, std::string>(tmp_.path()); },
                     warnings_},
            value);
    }

    std::filesystem::path folder() const { return tmp_.path() / "Veldaro" / "Orvane"; }

    TempDir tmp_;
    std::optional<test_support::ScopedEnv> data_home_;
    std::ostringstream warnings_;
};

class KeyringActivation : public KeyringActivationBase, public ::testing::WithParamInterface<Case> {};

TEST_P(KeyringActivation, ACommandAfterAKeyringRestartShowsAtMostOnePromptAndEnds) {
    const auto& c = GetParam();
    PrompterStandIn prompter;
    ASSERT_TRUE(set("A", prompt_deadline));
    ASSERT_EQ(keyring_session(), "A");
    kill_keyring(SIGKILL);

    const auto prompt = prompt_deadline_for(c.ending);
    const auto began = std::chrono::steady_clock::now();
    // With the real deadline, the commands the program runs: their own probe of the bus and the data folder.
    const bool as_the_program = prompt == prompt_deadline;
    auto running = std::async(std::launch::async, [&]() -> std::string {
        switch (c.command) {
        case Command::Clear:
            return (as_the_program ? auth_store_clear() : command(prompt, &auth_store_clear)) ? "ok" : "failed";
        case Command::Set:
            return (as_the_program ? auth_store_set("B") : set("B", prompt)) ? "ok" : "failed";
        case Command::Get: {
            auto got = as_the_program ? auth_store_get() : command(prompt, &auth_store_get);
            return got ? (*got ? "\"" + **got + "\"" : "null") : "failed: " + got.error();
        }
        }
        return "";
    });

    // The woken keyring is locked: the command has to ask for it to be unlocked.
    ASSERT_TRUE(prompter.wait_for_prompts(1, 120)) << "no unlock dialog was asked for";
    if (c.command == Command::Clear) {
        EXPECT_TRUE(std::filesystem::exists(folder() / "session.resync")) << "the sign-out is on record already";
        EXPECT_FALSE(std::filesystem::exists(folder() / "session.json"));
    }
    if (c.ending == Ending::KeyringDiesDuringThePrompt)
        kill_keyring_owner();

    // Bounded only to turn a hang into a failure; the figure is printed.
    ASSERT_EQ(running.wait_for(prompt + 5min), std::future_status::ready) << "the command is still waiting";
    const auto result = running.get();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    std::cout << "[keyring activation] " << c.name << ": " << result << " after " << ms << " ms, " << prompter.prompts()
              << " prompt(s), prompt deadline " << prompt.count() << " ms\n"
              << std::flush;
    EXPECT_EQ(prompter.prompts(), 1) << "one dialog per command at most";
    if (c.command != Command::Get) {
        EXPECT_EQ(result, "ok");
    }
    if (c.command == Command::Clear) {
        EXPECT_TRUE(std::filesystem::exists(folder() / "session.resync")) << "the keyring still holds A";
    }

    // The program quits here; the next start meets an unlocked keyring, and its first command settles the entries.
    if (keyring_answers())
        kill_keyring_owner();
    start_keyring();
    auto got = command(prompt_deadline, &auth_store_get);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.settled);
    EXPECT_EQ(keyring_session(), c.settled);
    EXPECT_FALSE(std::filesystem::exists(folder() / "session.resync"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyringActivation,
    ::testing::Values(Case{"SignOutNobodyAnswers", Command::Clear, Ending::NobodyAnswers, std::nullopt},
                      Case{"SignOutKeyringDiesDuringThePrompt", Command::Clear, Ending::KeyringDiesDuringThePrompt,
                           std::nullopt},
                      Case{"SetNobodyAnswers", Command::Set, Ending::NobodyAnswers, "B"},
                      Case{"SetKeyringDiesDuringThePrompt", Command::Set, Ending::KeyringDiesDuringThePrompt, "B"},
                      Case{"GetNobodyAnswers", Command::Get, Ending::NobodyAnswers, "A"},
                      Case{"GetKeyringDiesDuringThePrompt", Command::Get, Ending::KeyringDiesDuringThePrompt, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Answer {
    std::string text;
    CommandClock::time_point called;
    CommandClock::time_point answered;
};

// Calls `command` now through `queue`, as the page calls a store command; the answer comes when the queue ran it.
std::future<Answer> call(CommandQueue& queue, std::function<std::string(CommandClock::time_point)> command) {
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    const auto called = CommandClock::now();
    queue.post([command = std::move(command), answer, called](CommandClock::time_point until) {
        auto text = command(until);
        answer->set_value({std::move(text), called, CommandClock::now()});
    });
    return future;
}

// The page signs out while a locked keyring that nobody unlocks has woken, and asks for the session again while the
// clear still waits on the dialog. The get's wait in the queue counts against its own time: both are answered within
// the bound of their call, the get shows no dialog of its own, and the sign-out holds.
TEST_F(KeyringActivationBase, SignOutThenGetEachAnswerWithinTheBoundOfTheirCall) {
    PrompterStandIn prompter;
    ASSERT_TRUE(set("A", prompt_deadline));
    kill_keyring(SIGKILL);

    CommandQueue queue;
    auto clear = call(queue, [](CommandClock::time_point until) -> std::string {
        auto done = auth_store_clear(until);
        return done ? "ok" : "failed: " + done.error();
    });
    ASSERT_TRUE(prompter.wait_for_prompts(1, 120)) << "no unlock dialog was asked for";
    auto get = call(queue, [](CommandClock::time_point until) -> std::string {
        auto got = auth_store_get(until);
        return got ? (*got ? "\"" + **got + "\"" : "null") : "failed: " + got.error();
    });

    const std::pair<const char*, std::future<Answer>*> calls[] = {{"sign-out", &clear}, {"get", &get}};
    for (auto [name, pending] : calls) {
        // Guards against a hang only; the bound itself is checked below.
        ASSERT_EQ(pending->wait_for(answer_bound + 2min), std::future_status::ready) << name << " never answered";
        const auto answer = pending->get();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(answer.answered - answer.called);
        std::cout << "[keyring activation] " << name << ": " << answer.text << " after " << ms.count() << " ms\n"
                  << std::flush;
        EXPECT_LT(ms, answer_bound) << name;
        EXPECT_EQ(answer.text, std::string(name) == "get" ? "null" : "ok") << name;
    }
    EXPECT_EQ(prompter.prompts(), 1) << "the get waited behind the clear and still asked for a dialog";

    if (keyring_answers())
        kill_keyring_owner();
    start_keyring();
    auto got = command(prompt_deadline, &auth_store_get);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_EQ(keyring_session(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder() / "session.resync"));
}

} // namespace
} // namespace orvane::session_store
