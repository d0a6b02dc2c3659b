/*
 * Checks semantic-version parsing and ordering through parse_version, how the release endpoint is
 * rewritten for this platform, and what default_config holds. A parameter table lists pairs that
 * must compare lower-then-higher in both directions. Separate tests cover build metadata, strings
 * that must be refused, and the endpoint query rewrite.
 */
#include "updater/updater.hpp"
#include "updater/version.hpp"

#include <gtest/gtest.h>

namespace orvane::updater {
namespace {

struct Order {
    const char* name;
    const char* lower;
    const char* higher;
};

void PrintTo(const Order& o, std::ostream* os) {
    *os << o.name;
}

class VersionOrder : public ::testing::TestWithParam<Order> {};

TEST_P(VersionOrder, RanksAsSemverSays) {
    // value() is unchecked, so a table entry that fails to parse stops the case before comparing.
    auto lower = parse_version(GetParam().lower).value();
    auto higher = parse_version(GetParam().higher).value();
    // Both operators are checked, so an ordering correct in only one direction still fails.
    EXPECT_LT(lower, higher);
    EXPECT_GT(higher, lower);
}

// Numeric identifiers compare as numbers (2 below 11) and rank below alphanumeric ones. A longer
// pre-release with an equal prefix ranks higher.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrder,
                         ::testing::Values(Order{"Patch", "1.11.0", "1.11.1"},
                                           Order{"MinorOverPatch", "1.11.9", "1.12.0"},
                                           Order{"NumericNotText", "1.9.0", "1.10.0"},
                                           Order{"MajorOverMinor", "1.99.99", "2.0.0"},
                                           Order{"PreReleaseBelowRelease", "1.12.0-beta.2", "1.12.0"},
                                           Order{"PreReleaseNumeric", "1.12.0-beta.2", "1.12.0-beta.11"},
                                           Order{"NumericBelowText", "1.12.0-1", "1.12.0-alpha"},
                                           Order{"LongerPreRelease", "1.12.0-alpha", "1.12.0-alpha.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Version, BuildMetadataDoesNotOrder) {
    EXPECT_EQ(parse_version("1.11.0+linux.7").value(), parse_version("1.11.0").value());
}

TEST(Version, RefusesWhatIsNotASemanticVersion) {
    // Refused forms include missing or extra parts, a v prefix, leading zeros, an empty
    // pre-release, build or dot-separated part, a leading space, and a major number beyond a
    // 64-bit integer.
    for (const char* bad : {"", "1", "1.11", "1.11.0.1", "v1.11.0", "01.1.0", "1.11.0-", "1.11.0-01", "1.x.0",
                            "1.11.0+", " 1.11.0", "1.11.0-beta..1", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(bad)) << '"' << bad << '"';
}

TEST(Endpoint, OnlyTheTargetValueBecomesLinux) {
    // Only the target parameter's value changes. Other parameters, a longer name such as
    // subtarget, and text after # stay as they are.
    EXPECT_EQ(endpoint_for_this_platform("https://api.orvane.test/api/releases/latest?target=windows-x86_64"),
              "https://api.orvane.test/api/releases/latest?target=linux-x86_64");
    EXPECT_EQ(endpoint_for_this_platform("https://h/x?channel=beta&target=windows-x86_64&arch=1#target=a"),
              "https://h/x?channel=beta&target=linux-x86_64&arch=1#target=a");
    EXPECT_EQ(endpoint_for_this_platform("https://h/x?subtarget=windows"), "https://h/x?subtarget=windows");
}

TEST(Endpoint, DefaultConfigAsksTheServiceHostForLinux) {
    const auto config = default_config();
    // ORVANE_SERVICE_HOST is a string-literal macro joined to the surrounding literals at compile
    // time.
    EXPECT_EQ(config.endpoint, "https://" ORVANE_SERVICE_HOST "/api/releases/latest?target=linux-x86_64");
    EXPECT_EQ(config.current_version, "1.11.0");
    EXPECT_EQ(config.pubkey.size(), 152u);
}

} // namespace
} // namespace orvane::updater
