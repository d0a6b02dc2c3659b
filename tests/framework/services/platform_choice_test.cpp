/*
 * Checks the choice of Qt platform plugin. preferred_platform maps the user's QT_QPA_PLATFORM and
 * the two display variables either to xcb or to null, which leaves the choice to Qt.
 * choose_platform applies that result to the real environment. The table shows xcb is picked only
 * when the user made no choice (unset or empty) and both WAYLAND_DISPLAY and DISPLAY are set and
 * non-empty.
 */
#include "framework/services/platform_choice.hpp"
#include "support/scoped_env.hpp"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

namespace orvane::framework::services {
namespace {

struct PlatformCase {
    const char* name;
    const char* qpa_platform;
    const char* wayland_display;
    const char* display;
    const char* expected; // null: Qt's own choice
};

class PreferredPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PreferredPlatform, XWaylandOnlyWhenBothDisplaysAndNoChoiceOfTheUser) {
    const auto& c = GetParam();
    // Arguments go in the order user choice, Wayland display, X display, matching the struct
    // fields.
    const char* chosen = preferred_platform(c.qpa_platform, c.wayland_display, c.display);
    if (c.expected == nullptr) {
        EXPECT_EQ(chosen, nullptr);
    } else {
        ASSERT_NE(chosen, nullptr);
        // Compared as std::string so the text is checked rather than the pointer.
        EXPECT_EQ(std::string(chosen), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, PreferredPlatform,
                         ::testing::Values(PlatformCase{"BothDisplays", nullptr, "wayland-0", ":0", "xcb"},
                                           PlatformCase{"EmptyChoice", "", "wayland-0", ":1", "xcb"},
                                           PlatformCase{"UserChoseWayland", "wayland", "wayland-0", ":0", nullptr},
                                           PlatformCase{"UserChoseOffscreen", "offscreen", nullptr, ":0", nullptr},
                                           PlatformCase{"OnlyX", nullptr, nullptr, ":0", nullptr},
                                           PlatformCase{"EmptyWaylandDisplay", nullptr, "", ":0", nullptr},
                                           PlatformCase{"OnlyWayland", nullptr, "wayland-0", nullptr, nullptr},
                                           PlatformCase{"EmptyDisplay", nullptr, "wayland-0", "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChoosePlatform, SetsTheEnvironmentOnlyInAWaylandSessionWithXWayland) {
    const test_support::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    const test_support::ScopedEnv display("DISPLAY", ":0");
    // The user's choice is cleared so the Wayland-plus-X case applies and xcb gets written.
    const test_support::ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
    choose_platform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");

    // Once the user has a choice, choose_platform leaves it unchanged.
    qputenv("QT_QPA_PLATFORM", "wayland");
    choose_platform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
}

} // namespace
} // namespace orvane::framework::services
