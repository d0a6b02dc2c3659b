/*
 * Tests the strict IPv4 and IPv6 text parsers, the family-picking parse_ip_address and the range
 * classifiers. Parameterized rows pair a name with a text and whether it must parse. The last test
 * feeds hosts written by the URL serializer into the strict parsers and compares the numbers each
 * side holds.
 */
#include "url/ip_address.hpp"
#include "url/url.hpp"

#include <gtest/gtest.h>

namespace {

using namespace orvane::url;

// One row: a test-name suffix, the input text and whether the strict parser must accept it.
struct Textual {
    const char* name;
    const char* text;
    bool valid;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Textual& row, std::ostream* os) {
    *os << row.name;
}

class Ipv4StrictTest : public testing::TestWithParam<Textual> {};

TEST_P(Ipv4StrictTest, AcceptsOnlyDottedDecimal) {
    const auto parsed = parse_ipv4_strict(GetParam().text);
    EXPECT_EQ(parsed.has_value(), GetParam().valid);
    // Only accepted rows are printed back, and each is already canonical, so the printed text must
    // equal the input byte for byte.
    if (parsed) {
        EXPECT_EQ(parsed->to_string(), GetParam().text);
    }
}

// The rows reject the lenient forms the URL parser accepts: shortened, hexadecimal or leading-zero
// parts. They also reject out-of-range values, wrong part counts and stray characters. The lambda
// makes each row's name its test name.
INSTANTIATE_TEST_SUITE_P(
    IpAddress, Ipv4StrictTest,
    testing::Values(Textual{"Loopback", "127.0.0.1", true}, Textual{"Zero", "0.0.0.0", true},
                    Textual{"Broadcast", "255.255.255.255", true}, Textual{"ShortForm", "127.1", false},
                    Textual{"Hexadecimal", "0x7f.0.0.1", false}, Textual{"LeadingZero", "01.2.3.4", false},
                    Textual{"PartTooLarge", "1.2.3.256", false}, Textual{"FourDigits", "1.2.3.0004", false},
                    Textual{"TrailingDot", "1.2.3.4.", false}, Textual{"FiveParts", "1.2.3.4.5", false},
                    Textual{"Space", "1.2.3.4 ", false}, Textual{"Sign", "+1.2.3.4", false},
                    Textual{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

class Ipv6StrictTest : public testing::TestWithParam<Textual> {};

TEST_P(Ipv6StrictTest, AcceptsTheTextForm) {
    // Only acceptance is checked here, since the printed form compresses zeros and lowercases hex
    // and so differs from several inputs.
    EXPECT_EQ(parse_ipv6_strict(GetParam().text).has_value(), GetParam().valid);
}

// Brackets and zone suffixes are refused, so callers must strip brackets first. '::' may appear
// once and must stand for at least one group, so it fails after eight groups. An embedded dotted
// quad must be complete and come last.
INSTANTIATE_TEST_SUITE_P(
    IpAddress, Ipv6StrictTest,
    testing::Values(Textual{"Unspecified", "::", true}, Textual{"Loopback", "::1", true},
                    Textual{"Full", "2001:db8:0:0:0:0:0:1", true}, Textual{"TrailingCompression", "fe80::", true},
                    Textual{"UpperCase", "FE80::ABCD", true}, Textual{"EmbeddedIpv4", "::ffff:169.254.169.254", true},
                    Textual{"EmbeddedIpv4Full", "1:2:3:4:5:6:1.2.3.4", true}, Textual{"Brackets", "[::1]", false},
                    Textual{"Zone", "fe80::1%eth0", false}, Textual{"TwoCompressions", "1::2::3", false},
                    Textual{"NineGroups", "1:2:3:4:5:6:7:8:9", false}, Textual{"SevenGroups", "1:2:3:4:5:6:7", false},
                    Textual{"CompressionWithEightGroups", "1:2:3:4:5:6:7:8::", false},
                    Textual{"FiveHexDigits", "12345::", false}, Textual{"LeadingColon", ":1::", false},
                    Textual{"TrailingColon", "1::2:", false}, Textual{"ShortEmbeddedIpv4", "::1.2.3", false},
                    Textual{"Ipv4TooEarly", "::1.2.3.4:1", false}, Textual{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IpAddress, ParseIpAddressPicksTheFamily) {
    EXPECT_TRUE(std::holds_alternative<Ipv4Address>(*parse_ip_address("10.1.2.3")));
    EXPECT_TRUE(std::holds_alternative<Ipv6Address>(*parse_ip_address("::1")));
    EXPECT_FALSE(parse_ip_address("localhost"));
}

TEST(IpAddress, EitherFamilyHelpers) {
    EXPECT_TRUE(is_loopback(*parse_ip_address("127.0.0.1")));
    EXPECT_TRUE(is_loopback(*parse_ip_address("::1")));
    EXPECT_TRUE(is_link_local(*parse_ip_address("fe80::1")));
    EXPECT_TRUE(is_unspecified(*parse_ip_address("0.0.0.0")));
    EXPECT_FALSE(is_multicast(*parse_ip_address("10.0.0.1")));
    // Mixed zero forms and upper-case hex print back in lowercase compressed form.
    EXPECT_EQ(to_string(*parse_ip_address("0:0::FFFF:7F00:1")), "::ffff:7f00:1");
}

TEST(IpAddress, Ipv4Classification) {
    // Dereferences without a check, so every literal in this test must be valid.
    const auto a = [](const char* t) { return *parse_ipv4_strict(t); };
    EXPECT_TRUE(is_this_network(a("0.1.2.3")));
    EXPECT_TRUE(is_unspecified(a("0.0.0.0")));
    EXPECT_FALSE(is_unspecified(a("0.0.0.1")));
    EXPECT_TRUE(is_loopback(a("127.255.0.1")));
    EXPECT_TRUE(is_private(a("10.1.2.3")));
    EXPECT_TRUE(is_private(a("172.31.0.1")));
    EXPECT_FALSE(is_private(a("172.32.0.1")));
    EXPECT_TRUE(is_private(a("192.168.1.1")));
    // Both ends of the shared range pass and the addresses just outside it on either side fail.
    // The private and link-local checks likewise probe a neighbouring block.
    EXPECT_TRUE(is_shared(a("100.64.0.0")));
    EXPECT_TRUE(is_shared(a("100.127.255.255")));
    EXPECT_FALSE(is_shared(a("100.128.0.0")));
    EXPECT_FALSE(is_shared(a("100.63.255.255")));
    EXPECT_TRUE(is_link_local(a("169.254.169.254")));
    EXPECT_FALSE(is_link_local(a("169.253.1.1")));
    EXPECT_TRUE(is_multicast(a("239.1.1.1")));
    EXPECT_TRUE(is_broadcast(a("255.255.255.255")));
    EXPECT_TRUE(is_documentation(a("198.51.100.7")));
    EXPECT_FALSE(is_documentation(a("198.51.101.7")));
}

TEST(IpAddress, Ipv6Classification) {
    const auto a = [](const char* t) { return *parse_ipv6_strict(t); };
    EXPECT_TRUE(is_unspecified(a("::")));
    EXPECT_TRUE(is_loopback(a("::1")));
    EXPECT_FALSE(is_loopback(a("::2")));
    EXPECT_TRUE(is_link_local(a("fe80::1")));
    EXPECT_TRUE(is_link_local(a("febf::1")));
    EXPECT_FALSE(is_link_local(a("fec0::1")));
    EXPECT_TRUE(is_site_local(a("fec0::1")));
    EXPECT_TRUE(is_unique_local(a("fd00::1")));
    EXPECT_TRUE(is_unique_local(a("fc00::")));
    EXPECT_TRUE(is_multicast(a("ff02::1")));
    EXPECT_TRUE(is_documentation(a("2001:db8::")));
    EXPECT_EQ(to_ipv4_mapped(a("::ffff:169.254.169.254")), parse_ipv4_strict("169.254.169.254"));
    EXPECT_EQ(to_ipv4_mapped(a("::ffff:7f00:1")), parse_ipv4_strict("127.0.0.1"));
    // Only the ::ffff: prefix counts as mapped. The same low 32 bits behind a zero prefix or
    // another prefix give no IPv4 address.
    EXPECT_FALSE(to_ipv4_mapped(a("::a9fe:a9fe")));
    EXPECT_FALSE(to_ipv4_mapped(a("1::ffff:a9fe:a9fe")));
}

// The blocklist reads hosts back from the URL serializer: its output must parse with the strict parser.
TEST(IpAddress, StrictParserReadsWhatTheUrlParserWrites) {
    for (const char* input :
         {"http://[::FFFF:169.254.169.254]/", "http://[fe80::1]/", "http://[0::0]/", "http://[1:2:3:4:5:6:7:8]/"}) {
        auto url = parse(input);
        ASSERT_TRUE(url);
        const std::string host = url->host_string();
        // The serializer wraps IPv6 hosts in brackets, which the strict parser refuses, so the
        // first and last characters are cut off.
        const auto v6 = parse_ipv6_strict(std::string_view(host).substr(1, host.size() - 2));
        ASSERT_TRUE(v6) << host;
        // Compares the eight 16-bit groups, not only the text, so a parse that printed the same
        // text but held other values would still fail.
        EXPECT_EQ(v6->pieces(), std::get<Host::Ipv6>(url->host()->value).pieces);
        EXPECT_EQ("[" + v6->to_string() + "]", host);
    }
    // These inputs use the lenient hexadecimal, single-number and plain forms. The serializer must
    // turn each into dotted decimal that the strict parser accepts.
    for (const char* input : {"http://0x7f.1/", "http://0/", "http://100.100.100.100/"}) {
        auto url = parse(input);
        ASSERT_TRUE(url);
        const auto v4 = parse_ipv4_strict(url->host_string());
        ASSERT_TRUE(v4) << url->host_string();
        // The strict result's 32-bit value must equal the address the URL stored.
        EXPECT_EQ(v4->to_uint(), std::get<Host::Ipv4>(url->host()->value).address);
    }
}

} // namespace
