/*
 * Drives handle_invoke with a null application handle to check the decisions made before the
 * application is touched. Unknown command names make it return false and leave the reply callback
 * uncalled. A known name with no calling window is taken and answered with an error.
 */
#include "desktop/dispatcher.hpp"
#include "framework/app_handle.hpp"

#include <gtest/gtest.h>

namespace orvane::desktop {
namespace {

using framework::Json;

// Records whether the reply callback ran, with its success flag and value.
struct Answer {
    bool answered = false;
    bool ok = false;
    Json value;
};

// No running application: these calls must be settled before anything touches it.
bool invoke(const std::string& command, Json args, Answer& answer) {
    framework::AppHandle app(nullptr);
    framework::Invoke call(command, std::move(args), false, nullptr, app, [&answer](bool ok, Json value) {
        answer = {true, ok, std::move(value)};
    });
    // The return value tells whether handle_invoke took the call; what it replied is in answer.
    return handle_invoke(call);
}

TEST(HandleInvokeTest, UnknownNamesAreLeftUnanswered) {
    // Name matching is exact: a changed case, a surrounding space, a prefix, a plugin-style name,
    // the empty name and a 100 KiB name are all unknown.
    const std::vector<std::string> names = {"Bridge_status",
                                            "bridge_status ",
                                            " bridge_status",
                                            "bridge",
                                            "plugin:app|version",
                                            "",
                                            std::string(100 * 1024, 'x')};
    for (const auto& name : names) {
        Answer answer;
        EXPECT_FALSE(invoke(name, Json::object(), answer)) << name;
        EXPECT_FALSE(answer.answered) << name;
    }
}

TEST(HandleInvokeTest, KnownNameWithoutCallingWindowIsRefusedNotRun) {
    Answer answer;
    EXPECT_TRUE(invoke("toggle_spotlight_window", Json::object(), answer));
    ASSERT_TRUE(answer.answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "command toggle_spotlight_window was not invoked from a window");
}

} // namespace
} // namespace orvane::desktop
