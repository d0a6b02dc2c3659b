/*
 * Table-driven tests of the target policy. They cover host_is_blocked on parsed URLs,
 * is_safe_job_path on raw paths, target_allowed on a job URL against an allowlist, and
 * ip_is_blocked on bare addresses. Each row carries its own name, used as the test suffix and,
 * through PrintTo, in failure output. The cases pin exact range edges, other spellings of the same
 * address or host, and that a blocked host stays refused even when it is listed.
 */
#include "bridge/target_policy.hpp"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

// One table row: the suffix naming the test, the input text and the expected verdict.
struct Case {
    std::string name;
    std::string input;
    bool expected;
};

// gtest finds this overload by argument-dependent lookup, so failure output shows the row's name
// instead of a byte dump.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// --- host_is_blocked on a parsed URL ---
class HostBlocked : public ::testing::TestWithParam<Case> {};

TEST_P(HostBlocked, Decides) {
    // A parse failure stops the test with the parser's message, so every row here must be a
    // parsable URL.
    const auto url = url::parse(GetParam().input);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(host_is_blocked(*url), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Policy, HostBlocked,
    ::testing::Values(
        Case{"MetadataIp", "http://169.254.169.254/latest", true}, Case{"ThisNetwork", "http://0.0.0.0:80/", true},
        Case{"ThisNetworkTop", "http://0.255.1.1/", true}, Case{"SharedLow", "http://100.64.0.1/", true},
        Case{"SharedHigh", "http://100.127.255.255/", true}, Case{"SharedAlibaba", "http://100.100.100.100/", true},
        Case{"BelowShared", "http://100.63.255.255/", false}, Case{"AboveShared", "http://100.128.0.0/", false},
        Case{"LinkLocal", "http://169.254.1.1/", true}, Case{"Ipv4Loopback", "http://127.0.0.1:3000/api", false},
        Case{"Private10", "http://10.0.0.5/", false}, Case{"Private172", "http://172.16.0.1/", false},
        Case{"Private192", "http://192.168.1.1/", false}, Case{"Broadcast", "http://255.255.255.255/", false},
        Case{"Multicast", "http://224.0.0.1/", false}, Case{"HexWrittenMetadata", "http://0xA9FEA9FE/", true},
        Case{"Ipv6Loopback", "http://[::1]:8080/", true}, Case{"Ipv6Unspecified", "http://[::]/", true},
        Case{"Ipv6LinkLocal", "http://[fe80::1]/", true}, Case{"Ipv6LinkLocalTop", "http://[febf::1]/", true},
        Case{"Ipv6SiteLocal", "http://[fec0::1]/", false}, Case{"Ipv6UniqueLocal", "http://[fd00::1]/", false},
        Case{"MappedMetadata", "http://[::ffff:169.254.169.254]/", true},
        Case{"MappedLoopback", "http://[::ffff:127.0.0.1]/", false},
        Case{"CompatibleForm", "http://[::a9fe:a9fe]/", false}, Case{"Localhost", "http://localhost:3000/", false},
        Case{"MetadataName", "http://metadata.google.internal/", true},
        Case{"MetadataNameCapitals", "http://METADATA.GOOGLE.INTERNAL/", true},
        Case{"MetadataNameTrailingDot", "http://metadata.google.internal./", false},
        Case{"MetadataNameFurtherLabel", "http://x.metadata.google.internal/", false},
        Case{"AwsMetadataName", "http://instance-data.ec2.internal/", true},
        Case{"NoHost", "mailto:someone@example.com", true}),
    case_name);

// --- is_safe_job_path ---
class SafePath : public ::testing::TestWithParam<Case> {};

TEST_P(SafePath, Decides) {
    // Judges the raw path text as given; nothing is parsed or normalised first.
    EXPECT_EQ(is_safe_job_path(GetParam().input), GetParam().expected);
}

// A path must be non-empty, start with one slash but not two, and hold no backslash. An @ is
// refused only before the first ? or #. Dot segments and percent escapes pass here; the DotDot
// rows below show target_allowed judging the resolved path.
INSTANTIATE_TEST_SUITE_P(Policy, SafePath,
                         ::testing::Values(Case{"Root", "/", true}, Case{"Plain", "/api/users?x=1", true},
                                           Case{"Empty", "", false}, Case{"NoLeadingSlash", "api", false},
                                           Case{"DoubleSlash", "//evil.example/x", false},
                                           Case{"Backslash", "/a\\b", false}, Case{"AtInPath", "/a@b", false},
                                           Case{"AtInQuery", "/a?u=x@y", true}, Case{"AtInFragment", "/a#x@y", true},
                                           Case{"AtBeforeQuery", "/user@host?x", false},
                                           Case{"DotSegments", "/api/../admin", true},
                                           Case{"PercentEscapes", "/a%2Fb", true}),
                         case_name);

// --- target_allowed against fixed allowlists ---
struct AllowCase {
    std::string name;
    // Entries as raw text, which may be padded, upper-case or unparsable.
    std::vector<std::string> allowed;
    std::string job_url;
    bool expected;
};

void PrintTo(const AllowCase& c, std::ostream* os) {
    *os << c.name;
}

class TargetAllowed : public ::testing::TestWithParam<AllowCase> {};

TEST_P(TargetAllowed, Decides) {
    EXPECT_EQ(target_allowed(GetParam().job_url, GetParam().allowed), GetParam().expected);
}

// A path-prefix entry, an entry without a path, one whose path is only a slash, and one relying on
// http's implied port.
const std::vector<std::string> api{"http://localhost:3000/api"};
const std::vector<std::string> whole{"http://localhost:3000"};
const std::vector<std::string> whole_slash{"http://localhost:3000/"};
const std::vector<std::string> default_port{"http://localhost"};

// A match needs the same scheme, host and port, with port 80 implied for http, and a job path on a
// segment boundary of the entry's path, compared case-sensitively after dot segments resolve.
// Query and fragment are ignored, and host and scheme case are normalised. Blocked hosts,
// credentials, an ftp URL and an unparsable port are refused even against a listed entry.
// Unparsable entries are skipped, entries are trimmed, and an empty list allows nothing.
INSTANTIATE_TEST_SUITE_P(
    Policy, TargetAllowed,
    ::testing::Values(
        AllowCase{"SamePath", api, "http://localhost:3000/api", true},
        AllowCase{"TrailingSlash", api, "http://localhost:3000/api/", true},
        AllowCase{"SubPath", api, "http://localhost:3000/api/users", true},
        AllowCase{"QueryIgnored", api, "http://localhost:3000/api/users?q=1#f", true},
        AllowCase{"PrefixNotSegment", api, "http://localhost:3000/apix", false},
        AllowCase{"CaseSensitive", api, "http://localhost:3000/Api", false},
        AllowCase{"RootOutsidePrefix", api, "http://localhost:3000/", false},
        AllowCase{"OtherPort", api, "http://localhost:3001/api", false},
        AllowCase{"OtherHost", api, "http://127.0.0.1:3000/api", false},
        AllowCase{"OtherScheme", api, "https://localhost:3000/api", false},
        AllowCase{"DotDotEscapes", api, "http://localhost:3000/api/../admin", false},
        AllowCase{"DotDotStaysInside", api, "http://localhost:3000/api/x/../y", true},
        AllowCase{"NoPathAllowsAll", whole, "http://localhost:3000/anything/here", true},
        AllowCase{"SlashPathAllowsAll", whole_slash, "http://localhost:3000/x", true},
        AllowCase{"DefaultPortExplicit", default_port, "http://localhost:80/x", true},
        AllowCase{"DefaultPortOther", default_port, "http://localhost:8080/x", false},
        AllowCase{"UpperCaseHostNormalised", {"HTTP://LOCALHOST:3000"}, "http://localhost:3000/", true},
        AllowCase{"Ipv4Loopback", {"http://127.0.0.1:8080"}, "http://127.0.0.1:8080/x", true},
        AllowCase{"PrivateTen", {"http://10.1.2.3"}, "http://10.1.2.3/x", true},
        AllowCase{"PrivateOneNineTwo", {"http://192.168.1.1"}, "http://192.168.1.1/x", true},
        AllowCase{"MetadataEvenIfListed", {"http://169.254.169.254"}, "http://169.254.169.254/latest", false},
        AllowCase{"ThisNetworkEvenIfListed", {"http://0.0.0.0"}, "http://0.0.0.0/", false},
        AllowCase{"SharedEvenIfListed", {"http://100.100.100.100"}, "http://100.100.100.100/", false},
        AllowCase{"Ipv6LoopbackEvenIfListed", {"http://[::1]"}, "http://[::1]/", false},
        AllowCase{"Credentials", whole, "http://user:pw@localhost:3000/", false},
        AllowCase{"NotHttp", {"ftp://localhost"}, "ftp://localhost/x", false},
        AllowCase{"Unparsable", whole, "http://localhost:99999/", false},
        AllowCase{"UnparsableEntrySkipped", {"http://[bad", "http://localhost:3000"}, "http://localhost:3000/x", true},
        AllowCase{"EntryTrimmed", {"  http://localhost:3000/api \t"}, "http://localhost:3000/api/x", true},
        AllowCase{"EmptyList", {}, "http://localhost:3000/", false}),
    [](const ::testing::TestParamInfo<AllowCase>& info) { return info.param.name; });

TEST(IpBlocked, JudgesAddressesDirectly) {
    // ip_is_blocked judges an already-parsed address. Link-local is blocked and IPv4 loopback is
    // not. An IPv4-mapped shared-range address is blocked, and the IPv6 multicast address ff02::1
    // is not.
    EXPECT_TRUE(ip_is_blocked(*url::parse_ip_address("169.254.0.1")));
    EXPECT_FALSE(ip_is_blocked(*url::parse_ip_address("127.0.0.1")));
    EXPECT_TRUE(ip_is_blocked(*url::parse_ip_address("::ffff:100.64.0.1")));
    EXPECT_FALSE(ip_is_blocked(*url::parse_ip_address("ff02::1")));
}

} // namespace
} // namespace orvane::bridge
