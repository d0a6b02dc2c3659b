/*
 * Pins the shell's fixed configuration values: the content security policy string, the user agent
 * ending, the tray menu items and the action each id maps to, and the settings of the spotlight,
 * floating, main, splash and detached windows. Host names are spliced in from the console and
 * service host macros by string-literal concatenation, so every expected text follows whatever
 * hosts the build defines.
 */
#include "shell/content_policy.hpp"
#include "shell/identity.hpp"
#include "shell/tray_menu.hpp"
#include "shell/window_settings.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

TEST(ContentPolicyTest, SixDirectivesInOrderWithBothHosts) {
    // The policy is compared as one exact string, so directive order, single spaces and the last
    // directive having no trailing semicolon all matter; connect-src is the only directive naming
    // the two hosts, and img-src also admits any https source.
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; connect-src 'self' https://" ORVANE_SERVICE_HOST " https://" ORVANE_CONSOLE_HOST
              "; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; font-src 'self' data:; "
              "object-src 'none'");
}

TEST(IdentityTest, UserAgentCarriesVersion) {
    // Only the ending is checked: the agent must end with a space, the product token, a slash and
    // app_version, whatever text comes before.
    EXPECT_TRUE(desktop_user_agent.ends_with(" OrvaneNativeDesktop/" + std::string(app_version)));
}

TEST(TrayMenuTest, SevenItemsInOrderAndTheirActions) {
    const auto items = tray_items();
    // ASSERT rather than EXPECT, so the index loop below never reads past either list when the
    // count is wrong.
    ASSERT_EQ(items.size(), 7u);
    const std::vector<std::pair<std::string, std::string>> expected = {{"call_moxen", "Call MOXEN (Ctrl+Shift+Z)"},
                                                                       {"spotlight", "Quick Ask"},
                                                                       {"show", "Show Orvane Workspace"},
                                                                       {"new_chat", "New Chat"},
                                                                       {"inbox", "Needs You"},
                                                                       {"bridge", "Local Bridge"},
                                                                       {"quit", "Quit Orvane"}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].first);
        EXPECT_EQ(items[i].text, expected[i].second);
    }
    using Kind = TrayAction::Kind;
    EXPECT_EQ(tray_action("call_moxen").kind, Kind::ToggleFloating);
    EXPECT_EQ(tray_action("new_chat").route, "/orvane/workspace?app=desktop&new=1");
    EXPECT_EQ(tray_action("inbox").route, "/orvane/reviews?app=desktop");
    EXPECT_EQ(tray_action("quit").kind, Kind::Quit);
    // Lookup is by exact id: a capitalised id and the empty id both give Kind::None rather than an
    // error or a near match.
    EXPECT_EQ(tray_action("Quit").kind, Kind::None);
    EXPECT_EQ(tray_action("").kind, Kind::None);
}

TEST(WindowSettingssTest, FloatingWindowsAndMain) {
    const auto spotlight = spotlight_window_settings();
    EXPECT_EQ(spotlight.page, "index.html#/spotlight");
    // The spotlight window is a transparent, frameless, fixed-size, centred window kept on top and
    // off the taskbar, loading a local hash route rather than a console page.
    EXPECT_TRUE(spotlight.transparent && spotlight.always_on_top && spotlight.skip_taskbar && spotlight.center);
    EXPECT_FALSE(spotlight.resizable || spotlight.decorations);
    const auto moxen = moxen_floating_window_settings();
    EXPECT_EQ(moxen.page,
              "https://" ORVANE_CONSOLE_HOST "/orvane/workspace?app=desktop&voice=1&compact=1&floatingBar=1");
    // The floating window loads a console page with the desktop user agent, while the detached
    // local window checked below has no user agent set at all.
    EXPECT_EQ(moxen.user_agent, std::string(desktop_user_agent));
    const auto main = main_window_settings();
    EXPECT_FALSE(main.visible);
    EXPECT_EQ(main.page, "https://" ORVANE_CONSOLE_HOST "/orvane/workspace?app=desktop");
    const auto splash = splash_window_settings();
    EXPECT_EQ(splash.background_rgb, 0x09090Bu);
    EXPECT_EQ(splash.width, 1380);
    // The route argument is appended after index.html#, so "/bridge" becomes the local page
    // index.html#/bridge.
    EXPECT_EQ(local_detached_window_settings("detached-x", "T", "/bridge").page, "index.html#/bridge");
    EXPECT_FALSE(local_detached_window_settings("detached-x", "T", "/bridge").user_agent.has_value());
}

} // namespace
} // namespace orvane::shell
