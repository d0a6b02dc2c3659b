#include "framework/services/platform_choice.hpp"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

namespace orvane::framework::services {
namespace {

struct PlatformCase {
    const char* qpa_platform;
    const char* wayland_display;
    const char* display;
    const char* expected; // null: Qt's own choice
};

class PreferredPlatform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PreferredPlatform, XWaylandOnlyWhenBothDisplaysAndNoChoiceOfTheUser) {
    const auto& c = GetParam();
    const char* chosen = preferred_platform(c.qpa_platform, c.wayland_display, c.display);
    if (c.expected == nullptr) {
        EXPECT_EQ(chosen, nullptr);
    } else {
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PreferredPlatform,
    ::testing::Values(PlatformCase{nullptr, "wayland-0", ":0", "xcb"}, PlatformCase{"", "wayland-0", ":1", "xcb"},
                      PlatformCase{"wayland", "wayland-0", ":0", nullptr},
                      PlatformCase{"offscreen", nullptr, ":0", nullptr}, PlatformCase{nullptr, nullptr, ":0", nullptr},
                      PlatformCase{nullptr, "", ":0", nullptr}, PlatformCase{nullptr, "wayland-0", nullptr, nullptr},
                      PlatformCase{nullptr, "wayland-0", "", nullptr}));

TEST(ChoosePlatform, SetsTheEnvironmentOnlyInAWaylandSessionWithXWayland) {
    const QByteArray saved_display = qgetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    qunsetenv("QT_QPA_PLATFORM");
    choose_platform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");

    qputenv("QT_QPA_PLATFORM", "wayland");
    choose_platform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "wayland");
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("WAYLAND_DISPLAY");
    saved_display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", saved_display);
}

} // namespace
} // namespace orvane::framework::services
