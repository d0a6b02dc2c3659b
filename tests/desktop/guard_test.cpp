/*
 * Tests check_local_window over pairs of window label and page address. The label is checked first
 * and must match exactly; in these cases bridge, splash and spotlight pass. The page must then be
 * on the app scheme at orvane.localhost, where the scheme and host ignore case. Loopback,
 * localhost, https, file and about pages are refused, and an address that cannot be read becomes a
 * default PageOrigin, which is also refused.
 */
#include "desktop/guard.hpp"
#include "framework/page_origin.hpp"

#include <gtest/gtest.h>

namespace orvane::desktop {
namespace {

constexpr const char* windows_text = "Command is restricted to local desktop windows";
constexpr const char* origin_text = "Command is restricted to local desktop origin";

struct GuardCase {
    const char* name;
    std::string label;
    std::expected<std::string, std::string> url; // the page's address, or why it could not be read
    const char* error;                           // nullptr: passes
};

class LocalWindowGuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(LocalWindowGuardTest, Decides) {
    const auto& c = GetParam();
    // An unreadable address is passed as a default-constructed PageOrigin, so the guard cannot
    // tell it from any other unknown origin.
    const auto result =
        check_local_window(c.label, c.url ? framework::classify_page_origin(*c.url) : framework::PageOrigin{});
    if (c.error == nullptr) {
        EXPECT_TRUE(result.has_value()) << result.error();
    } else {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
    }
}

// A local page both passing labels and refused labels are tried against, so only the label decides
// those cases.
const std::string bridge_page = "orvane-app://orvane.localhost/index.html#/bridge";

// label_checked_before_url gives an unreadable address with the label main and expects the windows
// text, not the origin text, which proves the label check runs first.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalWindowGuardTest,
    testing::Values(GuardCase{"bridge_embedded_page", "bridge", bridge_page, nullptr},
                    GuardCase{"splash_embedded_page", "splash", "orvane-app://orvane.localhost/index.html", nullptr},
                    GuardCase{"spotlight_embedded_page", "spotlight",
                              "orvane-app://orvane.localhost/index.html#/spotlight", nullptr},
                    GuardCase{"app_scheme_capitals", "bridge", "ORVANE-APP://orvane.localhost/", nullptr},
                    GuardCase{"app_host_capitals", "bridge", "orvane-app://Orvane.LocalHost/index.html", nullptr},
                    GuardCase{"app_scheme_no_host", "bridge", "orvane-app:index.html", origin_text},
                    GuardCase{"app_scheme_other_host", "bridge", "orvane-app://elsewhere/index.html", origin_text},
                    GuardCase{"https_app_host", "splash", "https://orvane.localhost/index.html", origin_text},
                    GuardCase{"https_localhost", "bridge", "https://localhost/", origin_text},
                    GuardCase{"loopback_ip", "bridge", "http://127.0.0.1:1420/", origin_text},
                    GuardCase{"loopback_ipv6", "bridge", "http://[::1]/", origin_text},
                    GuardCase{"localhost_subdomain", "bridge", "http://evil.localhost/", origin_text},
                    GuardCase{"console_host", "splash", "https://console.orvane.test/orvane/workspace", origin_text},
                    GuardCase{"file_page", "splash", "file:///tmp/x.html", origin_text},
                    GuardCase{"about_blank", "splash", "about:blank", origin_text},
                    GuardCase{"detached_local_page", "detached-bridge", bridge_page, windows_text},
                    GuardCase{"main", "main", bridge_page, windows_text},
                    GuardCase{"moxen", "moxen-floating", bridge_page, windows_text},
                    GuardCase{"label_case", "Bridge", bridge_page, windows_text},
                    GuardCase{"label_trailing_blank", "bridge ", bridge_page, windows_text},
                    GuardCase{"label_checked_before_url", "main", std::unexpected(std::string("gone")), windows_text},
                    // The page's origin is unknown: refused, so a failed read never widens access.
                    GuardCase{"url_unreadable", "bridge", std::unexpected(std::string("window is gone")), origin_text},
                    GuardCase{"url_unparsable", "bridge", "not a url", origin_text},
                    GuardCase{"url_empty", "bridge", "", origin_text}),
    [](const auto& info) { return std::string(info.param.name); });

// The development server's pages are the program's own only in a build made for it.
TEST(LocalWindowGuard, DevelopmentServerOnlyWhereTheBuildUsesIt) {
    // The development server page is accepted exactly when counts_dev_server_pages() is true, so
    // this one expectation covers both kinds of build.
    EXPECT_EQ(
        check_local_window("bridge", framework::classify_page_origin("http://localhost:1420/#/bridge")).has_value(),
        framework::counts_dev_server_pages());
}

} // namespace
} // namespace orvane::desktop
