/*
 * Drives the real keyring through outages with the default commands and checks both what get
 * returns and what the keyring holds afterwards. Each Scenario is a list of Steps that the one
 * parameterised test runs in order, timing every command into table_. After the steps one more get
 * runs. The keyring must then hold the scenario's settled value, and no session.resync or
 * session.json may remain. SetUp and TearDown leave the keyring running, unlocked and empty around
 * each case.
 */
#include "keyring_control.hpp"
#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"
#include "support/scoped_env.hpp"
#include "temp_dir.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <iomanip>
#include <iostream>
#include <sstream>

// The real keyring goes away, comes back, locks or stops answering between and during the default commands (the
// ones the program runs). Each case prints what get returned and how long the slowest command took.
namespace orvane::session_store {
namespace {

using namespace testing;

// One action of a scenario. Only Set reads value and only Get reads expect.
struct Step {
    enum class Do { Set, Clear, Get, Kill, Start, Stop, Continue, Lock, KillDuringClear } what;
    std::string value;                 // Set: the payload
    std::optional<std::string> expect; // Get: what it must return (none: null)
};

Step set(std::string value) {
    return {Step::Do::Set, std::move(value), {}};
}
Step get(std::optional<std::string> expect) {
    return {Step::Do::Get, {}, std::move(expect)};
}
// Actions without arguments are shared constants, so scenario lists read as plain words.
const Step clear{Step::Do::Clear, {}, {}};
const Step kill{Step::Do::Kill, {}, {}};
const Step start{Step::Do::Start, {}, {}};
const Step stop{Step::Do::Stop, {}, {}};
const Step resume{Step::Do::Continue, {}, {}};
const Step lock{Step::Do::Lock, {}, {}};
const Step kill_during_clear{Step::Do::KillDuringClear, {}, {}};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::string> settled; // in the keyring once it is back and a command has run; none: nothing
};

// gtest prints a parameter through this overload, so failures name the scenario instead of dumping
// its bytes.
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// Quotes a value and shows an absent one as null, so an empty string and no session look different
// in the table.
std::string shown(const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : "null";
}

class KeyringOutage : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        // Fails fast when the keyring is not on the bus, then clears every item under the
        // program's service so earlier cases leave nothing behind. XDG_DATA_HOME then points at a
        // fresh temporary folder.
        ASSERT_TRUE(keyring_answers()) << "run through keyring-session.sh";
        run_command("secret-tool clear service app.veldaro.orvane.desktop");
        data_home_.emplace("XDG_DATA_HOME", tmp_.path().c_str());
    }
    void TearDown() override {
        // Whatever the case did, the next one finds a running, unlocked, empty keyring.
        continue_keyring();
        // SIGTERM and then a restart leave the keyring running and unlocked whether the case left
        // it stopped, locked or dead. continue_keyring runs first so a stopped keyring is running
        // before the kill.
        kill_keyring(SIGTERM);
        start_keyring();
        run_command("secret-tool clear service app.veldaro.orvane.desktop");
        data_home_.reset();
    }

    // Runs one command and notes how long it took.
    template <typename Command> auto timed(const std::string& label, Command&& command) {
        const auto began = std::chrono::steady_clock::now();
        auto result = command();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        // slowest_ keeps the largest duration over the case. Each row pads the label to 34 columns
        // and right-aligns the milliseconds in 6, as in "get" taking 12 ms.
        slowest_ = std::max<long long>(slowest_, ms);
        table_ << "  " << std::left << std::setw(34) << label << std::right << std::setw(6) << ms << " ms\n";
        return result;
    }

    void note(const std::string& event) { table_ << "  " << event << "\n"; }

    // The program's folder under the temporary data home, where the resync marker and the session
    // file would appear.
    std::filesystem::path folder() const { return tmp_.path() / "Veldaro" / "Orvane"; }

    TempDir tmp_;
    std::optional<test_support::ScopedEnv> data_home_;
    std::ostringstream table_;
    long long slowest_ = 0;
};

TEST_P(KeyringOutage, GetReturnsTheNewestOutcomeAndTheKeyringCatchesUp) {
    const auto& scenario = GetParam();
    table_ << "[keyring outage] " << scenario.name << "\n";
    for (const auto& step : scenario.steps) {
        switch (step.what) {
        case Step::Do::Set:
            ASSERT_TRUE(timed("set " + shown(step.value), [&] { return auth_store_set(step.value); }));
            break;
        case Step::Do::Clear:
            ASSERT_TRUE(timed("clear", [] { return auth_store_clear(); }));
            break;
        case Step::Do::Get: {
            auto got = timed("get", [] { return auth_store_get(); });
            // A get that fails outright stops the case. A wrong value is only an expectation
            // failure, which prints the table so far.
            ASSERT_TRUE(got) << got.error();
            table_ << "    -> " << shown(*got) << "\n";
            EXPECT_EQ(*got, step.expect) << table_.str();
            break;
        }
        case Step::Do::Kill:
            kill_keyring(SIGTERM);
            note("keyring killed");
            break;
        case Step::Do::Start:
            start_keyring();
            note("keyring started again");
            break;
        case Step::Do::Stop:
            stop_keyring();
            note("keyring stopped (SIGSTOP)");
            break;
        case Step::Do::Continue:
            continue_keyring();
            note("keyring continued (SIGCONT)");
            break;
        case Step::Do::Lock:
            lock_keyring();
            note("keyring locked");
            break;
        case Step::Do::KillDuringClear: {
            // The keyring is stopped, so the clear is waiting on it when it dies.
            auto cleared =
                std::async(std::launch::async, [this] { return timed("clear", [] { return auth_store_clear(); }); });
            // SIGKILL arrives with the clear still in flight. cleared.get() then requires the
            // clear to report success once its keyring call has failed.
            kill_keyring(SIGKILL);
            ASSERT_TRUE(cleared.get());
            note("keyring killed during the clear");
            break;
        }
        }
    }
    // Once the keyring is back, one more get brings the entries in line with the newest outcome.
    (void)auth_store_get();
    table_ << "  slowest command: " << slowest_ << " ms\n";
    std::cout << table_.str() << std::flush;

    // For example, SetWhileKilled sets A into the keyring, kills it, sets B while it is gone, gets
    // B, restarts it and gets B again. It must end with the keyring holding B and no leftover
    // files.
    EXPECT_EQ(keyring_session(), scenario.settled);
    EXPECT_FALSE(std::filesystem::exists(folder() / "session.resync"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "session.json"));
}

// In Stopped, the get while the keyring is frozen must return null rather than A, and the set of B
// must succeed before the keyring resumes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyringOutage,
    ::testing::Values(
        Scenario{"KilledAndRestartedBetweenSetAndGet", {set("A"), kill, start, get("A")}, "A"},
        Scenario{"KilledAndRestartedBetweenTwoSets", {set("A"), kill, start, set("B"), get("B")}, "B"},
        Scenario{"SetWhileKilled", {set("A"), kill, set("B"), get("B"), start, get("B")}, "B"},
        Scenario{
            "ClearWhileKilled", {set("A"), kill, clear, get(std::nullopt), start, get(std::nullopt)}, std::nullopt},
        Scenario{"KilledDuringClear", {set("A"), stop, kill_during_clear, start, get(std::nullopt)}, std::nullopt},
        Scenario{"Locked", {set("A"), lock, get(std::nullopt), kill, start, get("A")}, "A"},
        Scenario{"SetWhileLocked", {set("A"), lock, set("B"), get("B"), kill, start, get("B")}, "B"},
        Scenario{"ClearWhileLocked",
                 {set("A"), lock, clear, get(std::nullopt), kill, start, get(std::nullopt)},
                 std::nullopt},
        Scenario{"Stopped", {set("A"), stop, get(std::nullopt), set("B"), resume, get("B")}, "B"},
        Scenario{"ClearWhileStopped", {set("A"), stop, clear, resume, get(std::nullopt)}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::session_store
