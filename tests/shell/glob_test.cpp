/*
 * Tests glob_match, where '*' matches any run of characters including none and every other
 * character must match itself case-sensitively across the whole text, and UrlPattern, which
 * compiles a scheme, host, optional port and path pattern. matches() takes the URL already split
 * into scheme, host, path and an optional port string. compile returns no value for syntax it does
 * not support.
 */
#include "shell/glob.hpp"
#include "shell/url_pattern.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

struct GlobCase {
    const char* name;
    const char* pattern;
    std::string text;
    bool matches;
};

class GlobTest : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobTest, Matches) {
    EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().matches);
}

// inner_star_backtracks needs a retry: in abcbc, letting '*' match nothing pairs "bc" with the
// first "bc" and leaves text over, so '*' must take "bc" instead. long_text_no_match fails only at
// the last character of 100000.
INSTANTIATE_TEST_SUITE_P(Cases, GlobTest,
                         testing::Values(GlobCase{"exact", "main", "main", true},
                                         GlobCase{"exact_other_case", "main", "Main", false},
                                         GlobCase{"exact_longer", "moxen-floating", "moxen-floating-2", false},
                                         GlobCase{"prefix_star_empty_rest", "detached-*", "detached-", true},
                                         GlobCase{"prefix_star_any_rest", "detached-*", "detached-a b*c", true},
                                         GlobCase{"prefix_missing", "detached-*", "detache", false},
                                         GlobCase{"inner_star", "a*c", "abbbc", true},
                                         GlobCase{"inner_star_backtracks", "a*bc", "abcbc", true},
                                         GlobCase{"two_stars", "*a*", "xxaxx", true},
                                         GlobCase{"star_only", "*", "", true},
                                         GlobCase{"long_text_no_match", "*x", std::string(100000, 'a'), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host must match exactly, so the same host with a further suffix fails, and a pattern without
// a port refuses an explicit port such as 8443, while an omitted port argument matches.
TEST(UrlPatternTest, ConsoleOriginPatternMatchesEveryHttpsPageOfThatHostOnly) {
    const auto pattern = UrlPattern::compile("https://console.orvane.test/*");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_TRUE(pattern->matches("https", "console.orvane.test", "/"));
    EXPECT_TRUE(pattern->matches("https", "console.orvane.test", "/orvane/workspace"));
    EXPECT_FALSE(pattern->matches("http", "console.orvane.test", "/"));
    EXPECT_FALSE(pattern->matches("https", "evil.test", "/"));
    EXPECT_FALSE(pattern->matches("https", "console.orvane.test.evil.test", "/"));
    EXPECT_FALSE(pattern->matches("https", "console.orvane.test", "/", "8443"));
}

// The port is compared as written text: "844" does not match 8443, and a missing port does not
// match a pattern that names one.
TEST(UrlPatternTest, PortIsMatchedAsWritten) {
    const auto with_port = UrlPattern::compile("https://host.test:8443/*");
    const auto any_http = UrlPattern::compile("http://*");
    ASSERT_TRUE(with_port && any_http);
    EXPECT_TRUE(with_port->matches("https", "host.test", "/a", "8443"));
    EXPECT_FALSE(with_port->matches("https", "host.test", "/a"));
    EXPECT_FALSE(with_port->matches("https", "host.test", "/a", "844"));
    // A wildcard host is any address of the scheme, whatever its port.
    EXPECT_TRUE(any_http->matches("http", "localhost", "/", "3000"));
}

// For a scheme without "//" the host argument is empty and the whole rest goes in the path
// argument, which the '*' matches; the scheme itself must still match exactly.
TEST(UrlPatternTest, SchemeOnlyPatternsMatchAnyRest) {
    const auto mail = UrlPattern::compile("mailto:*");
    const auto any_http = UrlPattern::compile("http://*");
    ASSERT_TRUE(mail && any_http);
    EXPECT_TRUE(mail->matches("mailto", "", "someone@example.com"));
    EXPECT_FALSE(mail->matches("tel", "", "123"));
    EXPECT_TRUE(any_http->matches("http", "example.com", "/a"));
    EXPECT_FALSE(any_http->matches("https", "example.com", "/a"));
}

// Refused forms: an empty or non-numeric port, a named path parameter, a group with alternation,
// text with no scheme, and a wildcard scheme.
TEST(UrlPatternTest, RefusesSyntaxItDoesNotImplement) {
    EXPECT_FALSE(UrlPattern::compile("https://host:/*").has_value());
    EXPECT_FALSE(UrlPattern::compile("https://host:80a/*").has_value());
    EXPECT_FALSE(UrlPattern::compile("https://host/:id").has_value());
    EXPECT_FALSE(UrlPattern::compile("https://host/(a|b)").has_value());
    EXPECT_FALSE(UrlPattern::compile("no-scheme").has_value());
    EXPECT_FALSE(UrlPattern::compile("*://host/").has_value());
}

} // namespace
} // namespace orvane::shell
