/*
 * Runs the session-store commands through run_session_command inside a real QCoreApplication
 * against a real keyring, recording each answer and whether it arrived on the event loop thread.
 * invoke starts a call and counts it, and wait_for_answers runs the loop until every counted call
 * has its answer or 60 s pass. One test checks that answers keep call order and come only once the
 * loop runs. The other pauses the keyring and checks that the loop keeps ticking while get and set
 * still answer.
 */
#include "desktop/session_commands.hpp"
#include "framework/app_handle.hpp"
#include "keyring_control.hpp"
#include "session_store/commands.hpp"
#include "temp_dir.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

// Runs inside tests/support/keyring-session.sh: the store commands against a real keyring, answered through the
// event loop as the program answers its pages.
namespace orvane::desktop {
namespace {

using framework::Json;
using Result = std::expected<Json, std::string>;

// A void outcome becomes JSON null on success, or the error text on failure.
Result null_result(const std::expected<void, std::string>& outcome) {
    return outcome ? Result(Json(nullptr)) : std::unexpected(outcome.error());
}

// auth_store_get gives an expected holding an optional value: a read error passes through, no
// stored value becomes JSON null, and a stored value becomes its JSON text.
SessionCommand get_command() {
    return [](session_store::CommandClock::time_point until) -> Result {
        auto value = session_store::auth_store_get(until);
        if (!value)
            return std::unexpected(value.error());
        return *value ? Json(**value) : Json(nullptr);
    };
}

struct Answer {
    bool ok = false;
    Json value;
    bool on_event_loop_thread = false;
};

class SessionCommands : public ::testing::Test {
protected:
    // Points XDG_DATA_HOME at this test's fresh temporary directory, overwriting any earlier
    // value, and clears the keyring entries for the service, so nothing carries over between tests
    // or runs.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        session_store::testing::run_command("secret-tool clear service app.veldaro.orvane.desktop");
    }

    // Starts the command the way the dispatcher does and records its answer when it reaches the event loop.
    void invoke(SessionCommand command) {
        // The callback quits the loop once the number of answers reaches the number of calls
        // started. expected rises only after the call has been started, so each answer is counted
        // against every call made before it.
        framework::Invoke call("auth_store", Json::object(), false, nullptr, handle, [this](bool ok, Json value) {
            answers.push_back({ok, std::move(value), QThread::currentThread() == app.thread()});
            if (answers.size() == expected)
                loop.quit();
        });
        run_session_command(call, std::move(command));
        EXPECT_TRUE(call.answered()) << "the call was not taken over";
        ++expected;
    }

    // Runs the event loop until every command started has been answered.
    void wait_for_answers() {
        // The timer is parented to the loop, and when it fires it quits the loop with a failure,
        // so a command that never answers ends the test instead of hanging it.
        QTimer::singleShot(60000, &loop, [this] {
            ADD_FAILURE() << "gave up after 60 s waiting for " << expected << " answers, got " << answers.size();
            loop.quit();
        });
        // If every answer is already in, the loop is not entered, since its quit has already been
        // called.
        if (answers.size() < expected)
            loop.exec();
    }

    // argc and argv are declared before app so they are built first, and they stay alive as long
    // as it does, as QCoreApplication requires.
    int argc = 1;
    char arg0[5] = "test";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QEventLoop loop;
    framework::AppHandle handle{nullptr};
    session_store::testing::TempDir tmp;
    std::vector<Answer> answers;
    std::size_t expected = 0;
};

// Set A, then set B, each answer null; the get reads "B"; the clear answers null; the last get
// finds nothing and answers null.
TEST_F(SessionCommands, AnswersComeInCallOrderOnTheEventLoopThread) {
    invoke([](auto until) { return null_result(session_store::auth_store_set(until, "A")); });
    invoke([](auto until) { return null_result(session_store::auth_store_set(until, "B")); });
    invoke(get_command());
    invoke([](auto until) { return null_result(session_store::auth_store_clear(until)); });
    invoke(get_command());
    EXPECT_TRUE(answers.empty()) << "answered before the event loop ran";
    wait_for_answers();
    ASSERT_EQ(answers.size(), 5u);
    const std::vector<Json> values{nullptr, nullptr, "B", nullptr, nullptr};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_TRUE(answers[i].ok) << i;
        EXPECT_EQ(answers[i].value, values[i]) << i;
        EXPECT_TRUE(answers[i].on_event_loop_thread) << i;
    }
}

// Nothing is stubbed: stop_keyring pauses the real keyring. At least ten ticks of the 20 ms timer
// means the loop served for at least about 200 ms while the two commands were waiting.
TEST_F(SessionCommands, TheEventLoopKeepsServingWhileTheKeyringIsStopped) {
    ASSERT_TRUE(session_store::auth_store_set("signed in"));
    session_store::testing::stop_keyring();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    QElapsedTimer waited;
    waited.start();
    invoke(get_command());
    invoke([](auto until) { return null_result(session_store::auth_store_set(until, "later")); });
    wait_for_answers();
    const auto ms = waited.elapsed();
    // The keyring is resumed before any ASSERT can end the test, so a failure does not leave it
    // paused for the next test.
    session_store::testing::continue_keyring();

    std::cout << "[stopped keyring] get and set answered after " << ms << " ms; a 20 ms timer fired " << ticks
              << " times meanwhile\n";
    ASSERT_EQ(answers.size(), 2u);
    // A hung keyring counts as missing: get falls back to the (empty) session file, set writes it.
    EXPECT_EQ(answers[0].value, nullptr);
    EXPECT_TRUE(answers[1].ok);
    EXPECT_GE(ticks, 10) << "the event loop stood still while the commands waited";
    // Once the keyring is back, the value written while it was paused reads back.
    EXPECT_EQ(session_store::auth_store_get().value(), "later");
}

} // namespace
} // namespace orvane::desktop
