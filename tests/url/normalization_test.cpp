/*
 * Checks the URL parser with table-driven cases and direct tests. Some inputs must serialize to a
 * canonical href, some must fail with an exact error text, and relative inputs are resolved
 * against a base. Direct tests cover the component accessors, search parameters and origin. Each
 * normalization row is parsed again from its own href and compared with the first result, so
 * serialization must keep everything the parser stores.
 */
#include "url/url.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::url::parse;

// One row: a test-name suffix, the raw input and the exact href it must serialize to.
struct Normalization {
    const char* name;
    const char* input;
    const char* href;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Normalization& row, std::ostream* os) {
    *os << row.name;
}

class NormalizationTest : public testing::TestWithParam<Normalization> {};

TEST_P(NormalizationTest, SerializesToTheCanonicalForm) {
    const auto& row = GetParam();
    auto url = parse(row.input);
    // The error text is streamed only when the assertion fails, that is when the result holds an
    // error.
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->href(), row.href);
    // Re-parsing must succeed, so every escape, bracketed host or compressed form the serializer
    // writes has to be valid input.
    auto again = parse(url->href());
    ASSERT_TRUE(again);
    // Compares the two parsed values with their equality operator, not only their href text.
    EXPECT_EQ(*again, *url);
}

// IPv4 rows: 0x7f is 127 and a final part fills all remaining bytes, so 0x7f.1 and 2130706433 (127
// × 2^24 + 1) both give 127.0.0.1. In 169.254.43518 the last part fills the low 16 bits, since
// 43518 = 169 × 256 + 254. A port equal to the scheme's default is dropped even with a leading
// zero, as 0443 shows. A non-special scheme keeps any port. Dot segments resolve whether encoded
// or not, and '..' at the root stays at the root.
INSTANTIATE_TEST_SUITE_P(
    Url, NormalizationTest,
    testing::Values(
        Normalization{"SchemeAndHostLowerCased", "HTTP://LocalHost:3000/API", "http://localhost:3000/API"},
        Normalization{"IdnHostToPunycode",
                      "https://M\xC3\xBC"
                      "nchen.DE/",
                      "https://xn--mnchen-3ya.de/"},
        Normalization{"EmojiHostKeptByUts46", "https://\xE2\x98\x83.example/", "https://xn--n3h.example/"},
        Normalization{"FullWidthDotSeparatesLabels",
                      "http://a\xE3\x80\x82"
                      "b/",
                      "http://a.b/"},
        Normalization{"LeadingHyphenAllowed", "https://-\xE2\x80\xA0/", "https://xn----xhn/"},
        Normalization{"HyphensInThirdAndFourthPlaceAllowed", "https://ab--\xC3\xBC/", "https://xn--ab---3ra/"},
        Normalization{"HyphensAroundNonAsciiAllowed", "https://-\xC3\xBC-/", "https://xn-----xka/"},
        Normalization{"AceLabelWithHyphensChecked", "https://XN----XHN.test/", "https://xn----xhn.test/"},
        Normalization{"AsciiHyphenLabels", "https://aa--.-b-/", "https://aa--.-b-/"},
        Normalization{"TrailingDotKept", "http://EXAMPLE.com./", "http://example.com./"},
        Normalization{"Ipv4Hexadecimal", "http://0x7f.1/", "http://127.0.0.1/"},
        Normalization{"Ipv4Octal", "http://0177.0.0.01/", "http://127.0.0.1/"},
        Normalization{"Ipv4SingleNumber", "http://2130706433/", "http://127.0.0.1/"},
        Normalization{"Ipv4ThreeParts", "http://169.254.43518/", "http://169.254.169.254/"},
        Normalization{"Ipv4PercentEncoded", "http://%31%32%37.0.0.1/", "http://127.0.0.1/"},
        Normalization{"Ipv6Compressed", "http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        Normalization{"Ipv6UpperCaseHex", "http://[FE80:0:0:0:0:0:0:1]:8080/", "http://[fe80::1]:8080/"},
        Normalization{"Ipv6EmbeddedIpv4", "http://[::FFFF:169.254.169.254]/", "http://[::ffff:a9fe:a9fe]/"},
        Normalization{"Ipv6FirstLongestZeroRun", "http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        Normalization{"Ipv6SingleZeroNotCompressed", "http://[1:0:2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/"},
        Normalization{"HttpDefaultPortDropped", "http://example.com:80/", "http://example.com/"},
        Normalization{"HttpsDefaultPortDropped", "https://example.com:0443/", "https://example.com/"},
        Normalization{"OtherPortKept", "https://example.com:80/", "https://example.com:80/"},
        Normalization{"NonSpecialHasNoDefaultPort", "foo://example.com:80/", "foo://example.com:80/"},
        Normalization{"DotSegmentsResolved", "http://localhost:3000/api/../admin", "http://localhost:3000/admin"},
        Normalization{"EncodedDotSegments", "http://h/a/./b/%2e%2E/c", "http://h/a/c"},
        Normalization{"DotDotAboveRootStays", "http://h/../../x", "http://h/x"},
        Normalization{"TrailingDotDotKeepsSlash", "http://h/a/b/..", "http://h/a/"},
        Normalization{"BackslashesInSpecialUrls", "http:\\\\h\\a\\b", "http://h/a/b"},
        Normalization{"EmptyPathBecomesSlash", "https://h", "https://h/"},
        Normalization{"PathQueryFragmentEncodeSets", "http://h/a b\"<>`{}?c d\"'<>#e f\"<>`",
                      "http://h/a%20b%22%3C%3E%60%7B%7D?c%20d%22%27%3C%3E#e%20f%22%3C%3E%60"},
        Normalization{"QuoteKeptInNonSpecialQuery", "x://h/?'", "x://h/?'"},
        Normalization{"NonAsciiPathUtf8Encoded", "http://h/\xC3\xA9", "http://h/%C3%A9"},
        Normalization{"ExistingEscapesKept", "http://h/%7e%41?%zz", "http://h/%7e%41?%zz"},
        Normalization{"UserinfoEncoded", "http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
        Normalization{"EmptyPasswordDropped", "http://user:@h/", "http://user@h/"},
        Normalization{"InvalidUtf8Replaced", "http://h/\xC3\t\xA9\xFF", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        Normalization{"TabsAndNewlinesRemoved", " \thttp://h/a\n\rb\t ", "http://h/ab"},
        Normalization{"FileDriveLetter", "file:///C|/x/../y", "file:///C:/y"},
        Normalization{"FileLocalhostIsEmptyHost", "file://LOCALHOST/etc", "file:///etc"},
        Normalization{"OpaquePathKept", "mailto:Someone@Example.com", "mailto:Someone@Example.com"},
        Normalization{"NonSpecialOpaqueHostKeepsCase", "x://Some.Host/P", "x://Some.Host/P"},
        Normalization{"NonSpecialPathThatLooksLikeHost", "web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
        Normalization{"ConsoleRoute", "https://Console.Orvane.TEST/workspace/threads/42?tab=files#top",
                      "https://console.orvane.test/workspace/threads/42?tab=files#top"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: a test-name suffix, the input and the exact error text parse must return.
struct Failure {
    const char* name;
    const char* input;
    const char* error;
};

void PrintTo(const Failure& row, std::ostream* os) {
    *os << row.name;
}

class FailureTest : public testing::TestWithParam<Failure> {};

TEST_P(FailureTest, FailsWithAShortDescription) {
    auto url = parse(GetParam().input);
    // The message dereferences the result, but gtest evaluates it only when the assertion fails,
    // which is when parsing wrongly succeeded and a URL is present.
    ASSERT_FALSE(url) << url->href();
    EXPECT_EQ(url.error(), GetParam().error);
}

// Inputs without a scheme report a missing scheme, including a bare address with a port. Ports
// above 65535 or with non-digits are invalid. '%25' in a host decodes to a percent sign, which a
// domain may not contain. ACE-prefixed labels that are malformed, not in mapped form or break the
// bidi rule give invalid domain.
INSTANTIATE_TEST_SUITE_P(
    Url, FailureTest,
    testing::Values(Failure{"NoScheme", "//h/x", "missing scheme"}, Failure{"Empty", "", "missing scheme"},
                    Failure{"AddressWithPortButNoScheme", "127.0.0.1:3000", "missing scheme"},
                    Failure{"PortTooLarge", "http://h:65536/", "invalid port"},
                    Failure{"PortNotNumeric", "http://h:8o/", "invalid port"},
                    Failure{"SpecialWithoutHost", "http://?x", "missing host"},
                    Failure{"CredentialsWithoutHost", "http://user@/x", "missing host after credentials"},
                    Failure{"Ipv4PartTooLarge", "http://256.0.0.1/", "invalid IPv4 address"},
                    Failure{"Ipv4FiveParts", "http://1.2.3.4.5/", "invalid IPv4 address"},
                    Failure{"Ipv6Unclosed", "http://[::1/", "unclosed IPv6 address"},
                    Failure{"Ipv6TwoCompressions", "http://[1::2::3]/", "invalid IPv6 address"},
                    Failure{"ForbiddenDomainCodePoint", "http://a%25b/", "forbidden domain code point"},
                    Failure{"ForbiddenOpaqueHostCodePoint", "x://a<b/", "forbidden host code point"},
                    Failure{"AceLabelNotInMappedForm", "https://xn----xhn-/", "invalid domain"},
                    Failure{"AceLabelMalformed", "https://xn--a-ecp.xn--9/", "invalid domain"},
                    Failure{"AceLabelBidiRuleBroken", "https://xn--a-gjc867v/", "invalid domain"},
                    Failure{"BidiRuleBrokenBesideSymbol", "https://a\xD7\xA9\xE2\x98\x83/", "invalid domain"},
                    Failure{"BidiRuleBroken", "http://a\xD7\x90/", "invalid domain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UrlAccessors, ReturnEachComponent) {
    // Mixed case shows which parts keep it: the userinfo and path keep their case while the scheme
    // and host are lowercased.
    auto url = parse("https://User:Pw@Example.com:8443/a/b?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->username(), "User");
    EXPECT_EQ(url->password(), "Pw");
    EXPECT_EQ(url->host_string(), "example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b");
    EXPECT_EQ(url->query(), "q=1");
    EXPECT_EQ(url->fragment(), "frag");
    // With true, href leaves off the fragment, as the expected text shows.
    EXPECT_EQ(url->href(true), "https://User:Pw@example.com:8443/a/b?q=1");
    // The origin keeps scheme, host and a non-default port but drops userinfo, path, query and
    // fragment.
    EXPECT_EQ(url->origin(), "https://example.com:8443");
    EXPECT_FALSE(url->has_opaque_path());
}

TEST(UrlAccessors, DistinguishAbsentFromEmptyQueryAndFragment) {
    auto bare = parse("http://h/");
    auto empty = parse("http://h/?#");
    ASSERT_TRUE(bare && empty);
    // An absent query or fragment is nullopt, while a bare '?' or '#' gives an empty string that
    // the href writes back.
    EXPECT_EQ(bare->query(), std::nullopt);
    EXPECT_EQ(bare->fragment(), std::nullopt);
    EXPECT_EQ(empty->query(), "");
    EXPECT_EQ(empty->fragment(), "");
    EXPECT_EQ(empty->href(), "http://h/?#");
}

TEST(UrlAccessors, HostKinds) {
    using orvane::url::Host;
    auto v4 = parse("http://10.0.0.1/");
    auto v6 = parse("http://[2001:db8::1]/");
    auto opaque = parse("x://Host/");
    auto file = parse("file:///tmp");
    auto none = parse("mailto:a@b");
    ASSERT_TRUE(v4 && v6 && opaque && file && none);
    EXPECT_EQ(std::get<Host::Ipv4>(v4->host()->value).address, 0x0A000001u);
    EXPECT_EQ(std::get<Host::Ipv6>(v6->host()->value).pieces,
              (std::array<std::uint16_t, 8>{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(v6->host_string(), "[2001:db8::1]");
    EXPECT_EQ(std::get<Host::Opaque>(opaque->host()->value).text, "Host");
    // A file URL with nothing between the slashes has a present but empty host, unlike the mailto
    // URL, which has no host at all.
    EXPECT_TRUE(file->host()->is_empty());
    EXPECT_FALSE(none->host().has_value());
    EXPECT_EQ(none->host_string(), "");
    EXPECT_TRUE(none->has_opaque_path());
}

TEST(UrlAccessors, HostAndPortWithoutSchemeReadAsSchemeAndOpaquePath) {
    // A leading letter run followed by ':' reads as a scheme, so host-and-port text without a
    // scheme becomes a lowercased scheme with an opaque path and no host.
    auto url = parse("LocalHost:3000");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "localhost");
    EXPECT_EQ(url->path(), "3000");
    EXPECT_FALSE(url->host());
}

TEST(UrlSearchParams, AppendingReserializesTheWholeQuery) {
    auto url = parse("https://console.orvane.test/orvane/workspace?app=desktop");
    ASSERT_TRUE(url);
    auto pairs = url->search_params();
    pairs.emplace_back("new", "1");
    pairs.emplace_back("goal", "plan my week & more*");
    // The whole query is re-serialized in form encoding: spaces become '+', '&' becomes %26 and
    // '*' stays as it is.
    url->set_search_params(pairs);
    EXPECT_EQ(url->href(),
              "https://console.orvane.test/orvane/workspace?app=desktop&new=1&goal=plan+my+week+%26+more*");

    auto odd = parse("https://h/?a=%7e+b&c");
    ASSERT_TRUE(odd);
    odd->set_search_params(odd->search_params());
    // Writing back unchanged pairs still rewrites the query: %7e decodes to '~', which is
    // re-encoded as %7E, and the bare key gains '='.
    EXPECT_EQ(odd->query(), "a=%7E+b&c=");
    // An empty list removes the query, '?' included, rather than leaving it empty.
    odd->set_search_params({});
    EXPECT_EQ(odd->href(), "https://h/");
}

TEST(UrlOrigin, TupleOpaqueAndBlob) {
    // The default port 80 is dropped from the origin along with the path.
    EXPECT_EQ(parse("HTTP://H:80/x")->origin(), "http://h");
    EXPECT_EQ(parse("wss://[::1]:9000/")->origin(), "wss://[::1]:9000");
    // A blob URL that wraps an https URL takes that URL's origin. Wrapping a data URL gives
    // "null", as do file URLs and the custom scheme below.
    EXPECT_EQ(parse("blob:https://a.example/0b5e")->origin(), "https://a.example");
    EXPECT_EQ(parse("blob:data:text/plain,x")->origin(), "null");
    EXPECT_EQ(parse("file:///etc/hosts")->origin(), "null");
    EXPECT_EQ(parse("orvane://deep-link/x")->origin(), "null");
}

// One row: a test-name suffix, the relative input, the base text and the expected resolved href.
struct Relative {
    const char* name;
    const char* input;
    const char* base;
    const char* href;
};

void PrintTo(const Relative& row, std::ostream* os) {
    *os << row.name;
}

class RelativeTest : public testing::TestWithParam<Relative> {};

TEST_P(RelativeTest, ResolvesAgainstTheBase) {
    auto base = parse(GetParam().base);
    ASSERT_TRUE(base);
    // &*base points into the parsed base, which lives until the end of this test body.
    auto url = parse(GetParam().input, &*base);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->href(), GetParam().href);
}

// '..' walks up one directory, and a path keeps the base's credentials and port. '//' keeps only
// the scheme, '?' and '#' replace from that part on, and empty input drops only the fragment.
// 'http:x' with the base's own special scheme is still relative, and '..' at a drive-letter root
// keeps the drive.
INSTANTIATE_TEST_SUITE_P(Url, RelativeTest,
                         testing::Values(Relative{"ParentDirectory", "../c", "http://h/a/b/", "http://h/a/c"},
                                         Relative{"AbsolutePath", "/x?y", "http://u:p@h:81/a/b", "http://u:p@h:81/x?y"},
                                         Relative{"SchemeRelative", "//other/x", "https://h/a", "https://other/x"},
                                         Relative{"QueryOnly", "?q", "http://h/a/b?old#f", "http://h/a/b?q"},
                                         Relative{"FragmentOnly", "#f", "http://h/a?q", "http://h/a?q#f"},
                                         Relative{"EmptyInputDropsFragment", "", "http://h/a?q#f", "http://h/a?q"},
                                         Relative{"FragmentOnOpaquePath", "#x", "mailto:a@b", "mailto:a@b#x"},
                                         Relative{"SameSpecialSchemeIsRelative", "http:x", "http://h/a/b",
                                                  "http://h/a/x"},
                                         Relative{"FileDriveLetterKept", "..", "file:///C:/", "file:///C:/"},
                                         Relative{"AbsoluteIgnoresBase", "https://n/", "http://h/", "https://n/"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UrlBase, OpaquePathBaseRefusesAPath) {
    auto base = parse("mailto:a@b");
    ASSERT_TRUE(base);
    // A base with an opaque path can take only a fragment, so a path-like input fails.
    EXPECT_FALSE(parse("x", &*base));
}

} // namespace
