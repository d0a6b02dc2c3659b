/*
 * Tests the console URL resolver, the reload URL fallback, the navigation script builders, the
 * spotlight goal route and the detached route classifier. resolve_console_url takes either a route
 * starting with a slash, which is placed on the console origin and gets the app=desktop marker, or
 * an absolute URL, which must already be https on the console host with the default port and no
 * credentials. Most cases run through one parameterised fixture whose rows carry either the
 * expected href or the expected error text. Two property tests feed odd inputs and check only that
 * anything accepted stays https on the console host without a port.
 */
#include "shell/console_url.hpp"
#include "shell/detached_route.hpp"
#include "shell/hosts.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

// Both strings are built from the console host macro, so expected hrefs and the refusal message
// track the host the build defines.
const std::string origin = "https://" ORVANE_CONSOLE_HOST;
const std::string only_https = "Only https://" ORVANE_CONSOLE_HOST " URLs are permitted";

struct ResolveCase {
    const char* name;
    std::string input;
    // The expected serialization, or the expected error text when `error` is set.
    std::string expected;
    bool error = false;
};

class ResolveConsoleUrlTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveConsoleUrlTest, Resolves) {
    const auto& c = GetParam();
    const auto result = resolve_console_url(c.input);
    if (c.error) {
        ASSERT_FALSE(result.has_value()) << result->href();
        EXPECT_EQ(result.error(), c.expected);
    } else {
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->href(), c.expected);
        EXPECT_EQ(result->scheme(), "https");
        EXPECT_EQ(result->host_string(), console_host());
        // Every success is https on the console host with no explicit port, so a written :443 must
        // be dropped by normalisation, never kept.
        EXPECT_FALSE(result->port().has_value());
    }
}

// Route inputs are trimmed first, and input that is blank after trimming becomes the workspace
// start URL. Tabs inside are removed, control and non-ASCII bytes are percent-encoded, invalid
// escapes are kept as written and dot segments resolve without leaving the host. The marker is
// appended to the end of the text, so after a fragment it lands inside it, and it is skipped when
// the text already holds it, even as part of a key such as myapp=1. Two leading slashes or any
// backslash give "Invalid console route path".
INSTANTIATE_TEST_SUITE_P(
    Routes, ResolveConsoleUrlTest,
    testing::Values(
        ResolveCase{"empty_is_start_url", "", origin + "/orvane/workspace?app=desktop"},
        ResolveCase{"white_space_is_start_url", " \t\n\xE3\x80\x80", origin + "/orvane/workspace?app=desktop"},
        ResolveCase{"route_gets_marker", "/orvane/home", origin + "/orvane/home?app=desktop"},
        ResolveCase{"route_trimmed", "  /orvane/home  ", origin + "/orvane/home?app=desktop"},
        ResolveCase{"route_with_query", "/orvane/home?x=1", origin + "/orvane/home?x=1&app=desktop"},
        ResolveCase{"marker_present", "/orvane/workspace?app=desktop&new=1",
                    origin + "/orvane/workspace?app=desktop&new=1"},
        ResolveCase{"marker_text_inside_other_key", "/x?myapp=1", origin + "/x?myapp=1"},
        ResolveCase{"marker_lands_in_fragment", "/x#top", origin + "/x#top?app=desktop"},
        ResolveCase{"double_slash_inside_path", "/a//b", origin + "/a//b?app=desktop"},
        ResolveCase{"dot_segments_stay_on_host", "/../../x", origin + "/x?app=desktop"},
        ResolveCase{"at_sign_stays_in_path", "/@evil.test/x", origin + "/@evil.test/x?app=desktop"},
        ResolveCase{"control_characters_encoded",
                    "/a\x01"
                    "b",
                    origin + "/a%01b?app=desktop"},
        ResolveCase{"tab_inside_removed", "/a\tb", origin + "/ab?app=desktop"},
        ResolveCase{"tab_cannot_make_double_slash", "/\t/evil.test/x", origin + "//evil.test/x?app=desktop"},
        ResolveCase{"non_ascii_encoded", "/caf\xC3\xA9", origin + "/caf%C3%A9?app=desktop"},
        ResolveCase{"invalid_escape_kept", "/a%zz", origin + "/a%zz?app=desktop"},
        ResolveCase{"protocol_relative", "//x/y", "Invalid console route path", true},
        ResolveCase{"protocol_relative_evil", "//evil.test", "Invalid console route path", true},
        ResolveCase{"backslash", "/a\\b", "Invalid console route path", true},
        ResolveCase{"backslash_authority", "/\\evil.test", "Invalid console route path", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Text without a leading slash is parsed as an absolute URL. Text that does not parse, including a
// relative path or a bad escape in the host, gives "Invalid console URL". Text that parses but is
// not https on the exact console host with the default port and no user name or password gives the
// only_https message; that covers IP hosts, non-ASCII hosts, javascript: and data:. Accepted
// absolute URLs are normalised (scheme lower-cased, root path added, :443 dropped) but never
// receive the app marker.
INSTANTIATE_TEST_SUITE_P(
    AbsoluteUrls, ResolveConsoleUrlTest,
    testing::Values(ResolveCase{"no_leading_slash_is_absolute", "orvane/workspace", "Invalid console URL", true},
                    ResolveCase{"not_a_url", "::::", "Invalid console URL", true},
                    ResolveCase{"bare_origin_gets_root_path", origin, origin + "/"},
                    ResolveCase{"keeps_own_query_without_marker", origin + "/a?b=1", origin + "/a?b=1"},
                    ResolveCase{"capitals_normalized", "HTTPS://" + std::string(ORVANE_CONSOLE_HOST) + "/X",
                                origin + "/X"},
                    ResolveCase{"default_port_dropped", origin + ":443/x", origin + "/x"},
                    ResolveCase{"other_port", origin + ":8443/x", only_https, true},
                    ResolveCase{"http", "http://" ORVANE_CONSOLE_HOST "/x", only_https, true},
                    ResolveCase{"user_name", "https://u@" ORVANE_CONSOLE_HOST "/x", only_https, true},
                    ResolveCase{"password", "https://:p@" ORVANE_CONSOLE_HOST "/x", only_https, true},
                    ResolveCase{"other_host", "https://evil.test/", only_https, true},
                    ResolveCase{"suffix_host", "https://" ORVANE_CONSOLE_HOST ".evil.test/", only_https, true},
                    ResolveCase{"userinfo_trick", "https://" ORVANE_CONSOLE_HOST "@evil.test/", only_https, true},
                    ResolveCase{"ipv6_host", "https://[::1]/", only_https, true},
                    ResolveCase{"ipv4_host", "https://127.0.0.1/", only_https, true},
                    ResolveCase{"non_ascii_host",
                                "https://b\xC3\xBC"
                                "cher.test/",
                                only_https, true},
                    ResolveCase{"javascript", "javascript:alert(1)", only_https, true},
                    ResolveCase{"data", "data:text/html,x", only_https, true},
                    ResolveCase{"invalid_escape_host", "https://%zz/", "Invalid console URL", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A route of one slash and 102400 letters is still accepted, still on the console host and still
// ending with the marker.
TEST(ResolveConsoleUrlTest, HugeRouteStaysOnConsoleHost) {
    const auto result = resolve_console_url("/" + std::string(100 * 1024, 'a'));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->host_string(), console_host());
    EXPECT_TRUE(result->href().ends_with("?app=desktop"));
}

TEST(ResolveConsoleUrlTest, EveryAcceptedUrlIsOnConsoleHost) {
    // Whatever the text, an accepted URL is https on the console host without a port.
    const std::vector<std::string> inputs = {"/%2F%2Fevil.test", "/?next=//evil.test", "/#//evil.test",
                                             "/.%2e/evil",       "/\n/evil.test",      "/\r\n//evil.test",
                                             "\x01/x",           "/ /evil.test",       "/\xE2\x80\xA8/x"};
    for (const auto& input : inputs) {
        const auto result = resolve_console_url(input);
        // Refusing any of these inputs is allowed; only results that are accepted are checked.
        if (result) {
            EXPECT_EQ(result->host_string(), console_host()) << input;
            EXPECT_EQ(result->scheme(), "https") << input;
            EXPECT_FALSE(result->port().has_value()) << input;
        }
    }
}

// console_reload_url keeps the shown URL only when it is an absolute https URL on the console host
// with no port and no credentials, fragment included. Anything else, whether empty, a bare route,
// another host, plain http, another port, credentials or the program's own custom-scheme page,
// yields the given fallback unchanged.
TEST(ConsoleReloadUrlTest, KeepsTheConsolePageItShowedAndFallsBackOtherwise) {
    const std::string fallback = origin + "/orvane/workspace?app=desktop&voice=1";
    const struct {
        const char* name;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"console page", origin + "/orvane/reviews?app=desktop#t=1", origin + "/orvane/reviews?app=desktop#t=1"},
        {"nothing shown", "", fallback},
        {"route text", "/orvane/mail", fallback},
        {"another host", "https://elsewhere.example/orvane/workspace", fallback},
        {"plain http", "http://" ORVANE_CONSOLE_HOST "/orvane/workspace", fallback},
        {"another port", origin + ":8443/orvane/workspace", fallback},
        {"with credentials", "https://user:pw@" ORVANE_CONSOLE_HOST "/", fallback},
        {"program's own page", "orvane-app://orvane.localhost/index.html#/bridge", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console_reload_url(c.shown, fallback), c.expected) << c.name;
    }
}

TEST(NavigationScriptTest, WritesUrlAsJsonStringLiteral) {
    EXPECT_EQ(navigation_script_assign("https://h/a?b=1"), R"(window.location.assign("https://h/a?b=1");)");
    EXPECT_EQ(navigation_script_replace("https://h/"), R"(window.location.replace("https://h/");)");
    EXPECT_EQ(navigation_script_assign("a\"b\\c</script>"), R"(window.location.assign("a\"b\\c</script>");)");
    EXPECT_EQ(navigation_script_assign("\xE2\x80\xA8"), R"(window.location.assign("\u2028");)");
}

struct GoalCase {
    const char* name;
    std::string goal;
    // The text expected after "goal=" in the route.
    std::string encoded_route_tail;
};

class SpotlightGoalTest : public testing::TestWithParam<GoalCase> {};

// The goal is trimmed, then percent-encoded with spaces as %20 and only letters, digits and - . _
// ~ left bare: "  plan my week  " gives plan%20my%20week. Resolving the route must return the
// origin plus the route unchanged, which also shows the marker already in the route stops a second
// one being added.
TEST_P(SpotlightGoalTest, EncodesGoalWithPercentTwenty) {
    const auto route = spotlight_goal_route(GetParam().goal);
    EXPECT_EQ(route, "/orvane/workspace?app=desktop&new=1&goal=" + GetParam().encoded_route_tail);
    const auto resolved = resolve_console_url(route);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->href(), origin + route);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpotlightGoalTest,
    testing::Values(GoalCase{"trimmed_space_as_percent_20", "  plan my week  ", "plan%20my%20week"},
                    GoalCase{"plus_and_slash", "a+b/c", "a%2Bb%2Fc"}, GoalCase{"empty", "", ""},
                    GoalCase{"unreserved_kept", "A-z.0_9~", "A-z.0_9~"},
                    GoalCase{"reserved", "&=?#%", "%26%3D%3F%23%25"}, GoalCase{"utf8_bytes", "\xC3\xA9", "%C3%A9"},
                    GoalCase{"app_marker_text", "app=x", "app%3Dx"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetachedRouteCase {
    const char* name;
    std::string hash_route;
    // Which alternative of the returned variant is expected; the field also decides whether
    // expected is compared with a URL href or a local route.
    bool console;
    std::string expected; // href, local route, or error text
    bool error = false;
};

class DetachedRouteTest : public testing::TestWithParam<DetachedRouteCase> {};

TEST_P(DetachedRouteTest, ChoosesBranch) {
    const auto& c = GetParam();
    // The result is a variant: ConsoleDetachedRoute holds a resolved URL or its error,
    // LocalDetachedRoute holds a local route or its error.
    const auto kind = classify_detached_route(c.hash_route);
    if (c.console) {
        const auto* console = std::get_if<ConsoleDetachedRoute>(&kind);
        ASSERT_NE(console, nullptr);
        if (c.error) {
            ASSERT_FALSE(console->url.has_value());
            EXPECT_EQ(console->url.error(), c.expected);
        } else {
            ASSERT_TRUE(console->url.has_value()) << console->url.error();
            EXPECT_EQ(console->url->href(), c.expected);
        }
    } else {
        const auto* local = std::get_if<LocalDetachedRoute>(&kind);
        ASSERT_NE(local, nullptr);
        if (c.error) {
            ASSERT_FALSE(local->route.has_value());
            EXPECT_EQ(local->route.error(), c.expected);
        } else {
            ASSERT_TRUE(local->route.has_value());
            EXPECT_EQ(*local->route, c.expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetachedRouteTest,
    testing::Values(DetachedRouteCase{"hash_bridge", "#/bridge", false, "/bridge"},
                    DetachedRouteCase{"double_hash_bridge", "##/bridge", false, "/bridge"},
                    DetachedRouteCase{"hash_spotlight_trimmed", "  #/spotlight ", false, "/spotlight"},
                    DetachedRouteCase{"slash_bridge_is_console", "/bridge", true, origin + "/bridge?app=desktop"},
                    DetachedRouteCase{"settings", "#/settings", false, "Disallowed local detached route", true},
                    DetachedRouteCase{"no_slash", "spotlight", false, "Disallowed local detached route", true},
                    DetachedRouteCase{"empty", "", false, "Disallowed local detached route", true},
                    DetachedRouteCase{"bridge_with_suffix", "#/bridge?x", false, "Disallowed local detached route",
                                      true},
                    DetachedRouteCase{"capital_scheme_is_local", "HTTPS://" ORVANE_CONSOLE_HOST, false,
                                      "Disallowed local detached route", true},
                    DetachedRouteCase{"http_console_refused", "http://" ORVANE_CONSOLE_HOST, true, only_https, true},
                    DetachedRouteCase{"https_console", "https://" ORVANE_CONSOLE_HOST "/x", true, origin + "/x"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::shell
