/*
 * Checks validate_bridge_start against a table of cases, each giving the base URL, tunnel id,
 * token and target list with the exact error text expected, or an empty text for acceptance. The
 * table fixes the order in which checks report: blank tunnel id or token first, then base URL
 * parsing, then scheme, port and credentials, then the host pin, then each target in list order.
 * Two further tests read an accepted result: the base reduced to scheme and host, and targets
 * trimmed, blank ones dropped, with order and duplicates kept.
 */
#include "bridge/commands.hpp"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

// The two hosts a base URL may be pinned to; the expected error texts below spell these hosts out,
// so changing one means changing those strings too.
const BridgeHosts hosts{"api.orvane.test", "console.orvane.test"};
// must_be is the text for a wrong scheme, a non-default port or embedded user or password; pinned
// is the text for any other host, including a trailing-dot or suffixed form.
const std::string must_be = "Bridge baseUrl must be https://api.orvane.test or https://console.orvane.test";
const std::string pinned = "Bridge baseUrl must be pinned to https://api.orvane.test or https://console.orvane.test";

struct StartCase {
    std::string name;
    std::string base_url;
    std::string tunnel_id;
    std::string token;
    std::vector<std::string> targets;
    std::string error; // empty: accepted
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to show a failing parameter by
// its case name instead of a byte dump of the struct.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartValidation : public ::testing::TestWithParam<StartCase> {};

// The message streamed after EXPECT_TRUE is built only when the expectation fails, so
// result.error() is read only from a failed result.
TEST_P(StartValidation, FirstFailingCheckNamesItself) {
    const auto& c = GetParam();
    const auto result = validate_bridge_start(hosts, c.base_url, c.tunnel_id, c.token, c.targets);
    if (c.error.empty()) {
        EXPECT_TRUE(result) << result.error();
    } else {
        // ASSERT stops the test here, so result.error() below is never read from an accepted
        // result.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
}

// A base that passes every base check, used where a case is about the ids or the targets.
const std::string api = "https://api.orvane.test";

INSTANTIATE_TEST_SUITE_P(
    Commands, StartValidation,
    ::testing::Values(
        // blank ids come before everything, even an unparsable base
        StartCase{"BlankTunnel", "nonsense", " \t\u3000", "tok", {}, "tunnelId and connectorToken are required"},
        StartCase{"BlankToken", api, "t", "\u00a0\n", {}, "tunnelId and connectorToken are required"},
        StartCase{"EmptyToken", api, "t", "", {}, "tunnelId and connectorToken are required"},
        StartCase{"BaseUnparsable", "not a url", "t", "tok", {"ftp://x"}, "Invalid bridge baseUrl"},
        StartCase{"BaseRelative", "/api", "t", "tok", {}, "Invalid bridge baseUrl"},
        StartCase{"BaseHttp", "http://api.orvane.test", "t", "tok", {}, must_be},
        StartCase{"BaseOtherPort", "https://api.orvane.test:8443", "t", "tok", {}, must_be},
        StartCase{"BaseUser", "https://me@api.orvane.test", "t", "tok", {}, must_be},
        StartCase{"BasePassword", "https://:pw@api.orvane.test", "t", "tok", {}, must_be},
        StartCase{"BaseOtherHost", "https://evil.test", "t", "tok", {}, pinned},
        StartCase{"BaseTrailingDot", "https://api.orvane.test.", "t", "tok", {}, pinned},
        StartCase{"BaseSuffixHost", "https://api.orvane.test.evil.test", "t", "tok", {}, pinned},
        StartCase{"BaseDefaultPort", "https://api.orvane.test:443", "t", "tok", {}, ""},
        StartCase{"BaseUpperCaseAndSpaces", "  HTTPS://API.Orvane.TEST/x \n", "t", "tok", {}, ""},
        StartCase{"TargetUnparsable",
                  api,
                  "t",
                  "tok",
                  {"http://localhost", "127.0.0.1:3000"},
                  "Invalid allowed target URL: 127.0.0.1:3000"},
        StartCase{"TargetFtp",
                  api,
                  "t",
                  "tok",
                  {"ftp://localhost"},
                  "Allowed target must use http or https: ftp://localhost"},
        StartCase{"TargetHostAsScheme",
                  api,
                  "t",
                  "tok",
                  {" localhost:3000 "},
                  "Allowed target must use http or https: localhost:3000"},
        StartCase{"TargetCredentials",
                  api,
                  "t",
                  "tok",
                  {"http://u:p@localhost"},
                  "Allowed targets must not include embedded credentials"},
        StartCase{"TargetMetadata",
                  api,
                  "t",
                  "tok",
                  {"http://169.254.169.254/latest"},
                  "Blocked metadata or link-local target IP/host: http://169.254.169.254/latest"},
        StartCase{"TargetShared",
                  api,
                  "t",
                  "tok",
                  {"http://100.64.0.1"},
                  "Blocked metadata or link-local target IP/host: http://100.64.0.1"},
        StartCase{"TargetIpv6Loopback",
                  api,
                  "t",
                  "tok",
                  {"http://[::1]:3000"},
                  "Blocked metadata or link-local target IP/host: http://[::1]:3000"},
        StartCase{"FirstBadTargetWins",
                  api,
                  "t",
                  "tok",
                  {"ftp://a", "http://169.254.169.254"},
                  "Allowed target must use http or https: ftp://a"},
        StartCase{
            "AcceptedTargets", api, "t", "tok", {"http://localhost:3000", "http://127.0.0.1", "http://10.0.0.5"}, ""}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(StartValidation, KeepsTrimmedTargetsAsWrittenInOrder) {
    const auto result =
        validate_bridge_start(hosts, "https://console.orvane.test/a/b?q=1#f", " t ", "tok",
                              {"  http://127.0.0.1:3000/API/../x  ", "", " \t ", "http://a", "http://a"});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->base_url, "https://console.orvane.test");
    EXPECT_EQ(result->allowed_targets,
              (std::vector<std::string>{"http://127.0.0.1:3000/API/../x", "http://a", "http://a"}));
}

// An all-blank list is not an error; the paragraph separator counts as blank like the spaces, and
// a base with no path comes back unchanged.
TEST(StartValidation, BlankTargetsGiveAnEmptyList) {
    const auto result = validate_bridge_start(hosts, api, "t", "tok", {"", "  ", "\u2029"});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->allowed_targets.empty());
    EXPECT_EQ(result->base_url, api);
}

} // namespace
} // namespace orvane::bridge
