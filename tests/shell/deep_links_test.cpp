/*
 * Tests deep-link handling. route_deep_links turns a list of custom-scheme links into ordered
 * window actions, filter_deep_link_args picks links out of command-line arguments,
 * read_new_url_payload reads a JSON array of URLs, and helpers map tab names to routes and append
 * thread and new-chat parameters. A non-empty link list yields ShowMain first and one EmitDeepLink
 * with every link last, with floating toggles and at most one main-window navigation between them.
 * As the cases show, only a link's query is read; its host, path and fragment never reach the
 * navigation URL.
 */
#include "shell/deep_links.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane::shell {
namespace {

using Kind = DeepLinkAction::Kind;

const std::string origin = "https://" ORVANE_CONSOLE_HOST;
const std::string start = origin + "/orvane/workspace?app=desktop";

// Shorthands for expected actions; the second and third members are the navigation URL and the
// emitted links, left empty for kinds that do not use them.
DeepLinkAction show() {
    return {Kind::ShowMain, {}, {}};
}
DeepLinkAction toggle() {
    return {Kind::ToggleFloating, {}, {}};
}
DeepLinkAction navigate(std::string url) {
    return {Kind::NavigateMain, std::move(url), {}};
}
DeepLinkAction emit(std::vector<std::string> links) {
    return {Kind::EmitDeepLink, {}, std::move(links)};
}

// Renders actions as short text for the failure message, so a mismatch shows which actions came
// out; emitted links appear only as a count.
std::string describe(const std::vector<DeepLinkAction>& actions) {
    std::string out;
    for (const auto& action : actions) {
        switch (action.kind) {
        case Kind::ShowMain:
            out += "show;";
            break;
        case Kind::ToggleFloating:
            out += "toggle;";
            break;
        case Kind::NavigateMain:
            out += "navigate " + action.url + ";";
            break;
        case Kind::EmitDeepLink:
            out += "emit " + std::to_string(action.links.size()) + ";";
            break;
        }
    }
    return out;
}

struct RouteCase {
    const char* name;
    std::vector<std::string> links;
    // Between ShowMain and EmitDeepLink: the toggles and the navigation.
    std::vector<DeepLinkAction> middle;
};

class RouteDeepLinksTest : public testing::TestWithParam<RouteCase> {};

// Every case also checks that ShowMain comes first and that EmitDeepLink carries all input links
// in input order, invalid ones included. Links are read in turn: voice=1 adds a toggle and ignores
// the rest of that link but goes on to the next link, and the first navigation ends routing, so
// later links add nothing.
TEST_P(RouteDeepLinksTest, ShowsMainRoutesThenEmitsEveryLink) {
    const auto& c = GetParam();
    std::vector<DeepLinkAction> expected{show()};
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back(emit(c.links));
    const auto actions = route_deep_links(c.links);
    EXPECT_EQ(actions, expected) << describe(actions);
}

// A thread must be 1 to 128 ASCII characters after decoding ('+' as space) and trimming, with no
// slash; when present but invalid the whole link yields nothing, blocking its tab and new. new
// must be exactly 1 (or action exactly "new"); the goal is trimmed, cut to 2000 characters counted
// after decoding and form-encoded again, so 1999 g's plus é make 2000 and é is kept whole. Tabs
// are trimmed and case-folded and the last tab value wins; unknown tabs, bad escapes and control
// characters give no navigation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteDeepLinksTest,
    testing::Values(
        RouteCase{"tab_trimmed_and_lowered",
                  {"orvane://open?tab=%20Mail%20"},
                  {navigate(origin + "/orvane/mail?app=desktop")}},
        RouteCase{"tab_inbox_capital", {"orvane://open?tab=Inbox"}, {navigate(origin + "/orvane/reviews?app=desktop")}},
        RouteCase{"tab_crew", {"orvane://open?tab=crew"}, {navigate(origin + "/orvane/agents?app=desktop")}},
        RouteCase{"tab_unknown", {"orvane://open?tab=settings"}, {}},
        RouteCase{"tab_last_value_wins",
                  {"orvane://open?tab=home&tab=files"},
                  {navigate(origin + "/orvane/files?app=desktop")}},
        RouteCase{"voice_then_next_link",
                  {"orvane://open?voice=1&tab=home", "orvane://x?tab=chat"},
                  {toggle(), navigate(start)}},
        RouteCase{"voice_must_be_one",
                  {"orvane://open?voice=true&tab=home"},
                  {navigate(origin + "/orvane/home?app=desktop")}},
        RouteCase{"two_voice_links_toggle_twice", {"orvane://a?voice=1", "orvane://b?voice=1"}, {toggle(), toggle()}},
        RouteCase{"thread_trimmed", {"orvane://open?thread=%20t_1-x%20"}, {navigate(start + "&thread=t_1-x")}},
        RouteCase{"thread_plus_is_space", {"orvane://open?thread=+t1+"}, {navigate(start + "&thread=t1")}},
        RouteCase{"thread_empty_blocks_tab", {"orvane://open?thread=&tab=mail&new=1"}, {}},
        RouteCase{"thread_slash", {"orvane://open?thread=a/b"}, {}},
        RouteCase{"thread_129", {"orvane://open?thread=" + std::string(129, 'a')}, {}},
        RouteCase{"thread_128",
                  {"orvane://open?thread=" + std::string(128, 'a')},
                  {navigate(start + "&thread=" + std::string(128, 'a'))}},
        RouteCase{"thread_non_ascii", {"orvane://open?thread=%C3%A9"}, {}},
        RouteCase{"invalid_thread_then_next_link",
                  {"orvane://open?thread=a%2Fb", "orvane://b?tab=home"},
                  {navigate(origin + "/orvane/home?app=desktop")}},
        RouteCase{"new_chat_goal",
                  {"orvane://open?new=1&goal=plan%20my%20week"},
                  {navigate(start + "&new=1&goal=plan+my+week")}},
        RouteCase{"new_chat_goal_encoded",
                  {"orvane://open?new=1&goal=a%26b%3D%2B%2F"},
                  {navigate(start + "&new=1&goal=a%26b%3D%2B%2F")}},
        RouteCase{"new_chat_goal_blank", {"orvane://open?new=1&goal=%20%20"}, {navigate(start + "&new=1")}},
        RouteCase{"new_chat_without_goal", {"orvane://open?new=1"}, {navigate(start + "&new=1")}},
        RouteCase{"goal_cut_to_2000_characters",
                  {"orvane://open?new=1&goal=" + std::string(1999, 'g') + "%C3%A9" + std::string(500, 'h')},
                  {navigate(start + "&new=1&goal=" + std::string(1999, 'g') + "%C3%A9")}},
        RouteCase{"action_new", {"orvane://open?action=new"}, {navigate(start + "&new=1")}},
        RouteCase{"action_new_capitals_falls_to_tab",
                  {"orvane://open?action=NEW&tab=mail"},
                  {navigate(origin + "/orvane/mail?app=desktop")}},
        RouteCase{"new_must_be_one", {"orvane://open?new=2"}, {}},
        RouteCase{"first_navigation_ends_routing",
                  {"orvane://a?tab=mail", "orvane://b?thread=t1"},
                  {navigate(origin + "/orvane/mail?app=desktop")}},
        RouteCase{"no_query", {"orvane://open"}, {}}, RouteCase{"empty_query", {"orvane://open?"}, {}},
        RouteCase{"key_without_value", {"orvane://open?tab"}, {}},
        RouteCase{"other_scheme", {"https://evil.test/?tab=mail"}, {}},
        RouteCase{"not_a_url", {"not a url?tab=mail"}, {}},
        RouteCase{"host_and_path_ignored",
                  {"orvane://evil.test/anything?tab=home#frag"},
                  {navigate(origin + "/orvane/home?app=desktop")}},
        RouteCase{"invalid_escape_in_tab", {"orvane://open?tab=ma%zzil"}, {}},
        RouteCase{"invalid_escape_in_thread", {"orvane://open?thread=%zz"}, {}},
        RouteCase{"control_characters", {std::string("orvane://open?thread=a\x01") + "b&tab=mail"}, {}},
        RouteCase{"ipv6_host_link", {"orvane://[::1]:8080/?tab=home"}, {navigate(origin + "/orvane/home?app=desktop")}},
        RouteCase{"non_ascii_host_link",
                  {"orvane://b\xC3\xBC"
                   "cher.test/?tab=mail"},
                  {navigate(origin + "/orvane/mail?app=desktop")}},
        RouteCase{"huge_goal",
                  {"orvane://open?new=1&goal=" + std::string(100 * 1024, 'x')},
                  {navigate(start + "&new=1&goal=" + std::string(2000, 'x'))}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty list yields no actions at all, not even ShowMain.
TEST(RouteDeepLinksTest, NoLinksDoesNothing) {
    EXPECT_TRUE(route_deep_links({}).empty());
}

// Only navigations are checked: each must start with the origin and a slash, reparse to the
// console host and serialise back unchanged, so the URL is already in the parser's canonical form.
TEST(RouteDeepLinksTest, EveryNavigationStaysOnConsoleHost) {
    const std::vector<std::string> hostile = {"orvane://x?thread=..%2F..%2F%2F%2Fevil.test",
                                              "orvane://x?tab=%2F%2Fevil.test",
                                              "orvane://x?new=1&goal=%23%2F%2Fevil",
                                              "orvane://x?new=1&goal=%0D%0Ajavascript:alert(1)",
                                              "orvane://x?thread=%00",
                                              "orvane://x?tab=home%00",
                                              "orvane://x?new=1&goal=" + std::string(100 * 1024, '%'),
                                              "orvane://x?new=1&goal=%E2%80%A8%F0%9F%98%80"};
    for (const auto& link : hostile) {
        for (const auto& action : route_deep_links({link})) {
            if (action.kind == Kind::NavigateMain) {
                EXPECT_TRUE(action.url.starts_with(origin + "/")) << link << " -> " << action.url;
                const auto parsed = url::parse(action.url);
                ASSERT_TRUE(parsed.has_value());
                EXPECT_EQ(parsed->host_string(), ORVANE_CONSOLE_HOST);
                EXPECT_EQ(parsed->href(), action.url);
            }
        }
    }
}

// Only arguments that start exactly with the lower-case scheme followed by "://" are kept, in
// order; the bare prefix is kept, while upper case, a leading space or a single slash drops an
// argument.
TEST(FilterDeepLinkArgsTest, KeepsOnlyLowerCasePrefixedArgumentsInOrder) {
    const std::vector<std::string> args = {"/usr/bin/orvane-desktop",
                                           "orvane://a?tab=mail",
                                           "ORVANE://b?tab=home",
                                           " orvane://c",
                                           "orvane:/d",
                                           "orvane://",
                                           "--flag",
                                           "orvane://e"};
    EXPECT_EQ(filter_deep_link_args(args),
              (std::vector<std::string>{"orvane://a?tab=mail", "orvane://", "orvane://e"}));
    EXPECT_TRUE(filter_deep_link_args({}).empty());
}

// Both appenders use form encoding: a space becomes '+', '*' stays, '~' becomes %7E and the goal
// is trimmed, unlike spotlight_goal_route. The separator is '&' after an existing query and '?'
// when there is none, as the bare URL shows.
TEST(AppendParamsTest, UsesFormEncoding) {
    const auto base = url::parse(start);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(append_thread_param(*base, "t 1*").href(), start + "&thread=t+1*");
    DeepLinkQuery query{{"goal", "  a~b c  "}};
    EXPECT_EQ(append_new_chat_params(*base, query).href(), start + "&new=1&goal=a%7Eb+c");
    const auto bare = url::parse(origin + "/x");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(append_thread_param(*bare, "t").href(), origin + "/x?thread=t");
}

TEST(NewUrlPayloadTest, ReadsArrayOfAbsoluteUrls) {
    const auto links = read_new_url_payload(nlohmann::json::array({"ORVANE://Open?tab=mail", "https://x.test"}));
    ASSERT_TRUE(links.has_value());
    EXPECT_EQ(*links, (std::vector<std::string>{"orvane://Open?tab=mail", "https://x.test/"}));
    EXPECT_EQ(read_new_url_payload(nlohmann::json::array()), std::vector<std::string>{});
}

// The payload must be an array whose every element is a string holding an absolute URL; one bad
// element, a bare string, an object or null makes the whole result empty rather than partly
// filled.
TEST(NewUrlPayloadTest, IgnoresWholePayloadWhenAnyPartIsWrong) {
    EXPECT_FALSE(read_new_url_payload(nlohmann::json("orvane://x?tab=mail")).has_value());
    EXPECT_FALSE(read_new_url_payload(nlohmann::json::array({"orvane://x?tab=mail", 5})).has_value());
    EXPECT_FALSE(read_new_url_payload(nlohmann::json::array({"orvane://x?tab=mail", "relative/path"})).has_value());
    EXPECT_FALSE(read_new_url_payload(nlohmann::json::object()).has_value());
    EXPECT_FALSE(read_new_url_payload(nlohmann::json()).has_value());
}

TEST(TabRouteTest, CoversTwelveValues) {
    // Several names share a route: chat and workspace, crew and agents, inbox and reviews.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"home", "/orvane/home?app=desktop"},           {"chat", "/orvane/workspace?app=desktop"},
        {"workspace", "/orvane/workspace?app=desktop"}, {"mail", "/orvane/mail?app=desktop"},
        {"crew", "/orvane/agents?app=desktop"},         {"agents", "/orvane/agents?app=desktop"},
        {"inbox", "/orvane/reviews?app=desktop"},       {"reviews", "/orvane/reviews?app=desktop"},
        {"files", "/orvane/files?app=desktop"},         {"runtime", "/orvane/runtime?app=desktop"},
        {"reports", "/orvane/reports?app=desktop"},     {"terminal", "/orvane/terminal?app=desktop"}};
    for (const auto& [tab, route] : table) {
        EXPECT_EQ(tab_route(tab), route) << tab;
    }
    EXPECT_FALSE(tab_route("settings").has_value());
    EXPECT_FALSE(tab_route("").has_value());
    // Only ASCII letters fold: the Kelvin sign does not become "k".
    EXPECT_FALSE(tab_route("wor\xE2\x84\xAAspace").has_value());
}

} // namespace
} // namespace orvane::shell
