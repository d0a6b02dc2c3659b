/*
 * Checks each encode set against its exact list of encoded printable ASCII, the space-as-plus
 * option and lenient decoding.
 */
#include "url/percent_encoding.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::url::EncodeSet;
using orvane::url::percent_decode;
using orvane::url::percent_encode;

struct SetRow {
    const char* name;
    EncodeSet set;
    const char* encoded; // printable ASCII characters the set encodes
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const SetRow& row, std::ostream* os) {
    *os << row.name;
}

class EncodeSetTest : public testing::TestWithParam<SetRow> {};

TEST_P(EncodeSetTest, EncodesExactlyItsPrintableCharactersAndAllOthers) {
    std::string printable;
    // Covers 0x20 through 0x7E, the 95 printable characters.
    for (char c = 0x20; c < 0x7F; ++c) {
        printable.push_back(c);
    }
    std::string expected;
    const std::string_view listed = GetParam().encoded;
    for (char c : printable) {
        if (listed.find(c) != std::string_view::npos) {
            constexpr char hex[] = "0123456789ABCDEF";
            // Builds the expected escape from the high and low nibbles: a space (0x20) gives
            // "%20", with upper-case hex digits as percent_encode writes them.
            expected += {'%', hex[(c >> 4) & 0xF], hex[c & 0xF]};
        } else {
            expected.push_back(c);
        }
    }
    EXPECT_EQ(percent_encode(printable, GetParam().set), expected);
    // Control bytes, 0x7F and bytes of 0x80 and above are encoded by every set, even C0Control,
    // which lists no printable character.
    EXPECT_EQ(percent_encode(std::string("\x01\x7F\xC3\xA9", 4), GetParam().set), "%01%7F%C3%A9");
}

INSTANTIATE_TEST_SUITE_P(
    PercentEncoding, EncodeSetTest,
    testing::Values(SetRow{"C0Control", EncodeSet::C0Control, ""}, SetRow{"Fragment", EncodeSet::Fragment, " \"<>`"},
                    SetRow{"Query", EncodeSet::Query, " \"#<>"},
                    SetRow{"SpecialQuery", EncodeSet::SpecialQuery, " \"#'<>"},
                    SetRow{"Path", EncodeSet::Path, " \"#<>?^`{}"},
                    SetRow{"Userinfo", EncodeSet::Userinfo, " \"#/:;<=>?@[\\]^`{|}"},
                    SetRow{"Component", EncodeSet::Component, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
                    SetRow{"FormUrlencoded", EncodeSet::FormUrlencoded, " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PercentEncoding, SpaceAsPlus) {
    // With the flag, a space becomes '+' and a literal '+' is escaped so it cannot read back as a
    // space.
    EXPECT_EQ(percent_encode("a b+c", EncodeSet::FormUrlencoded, true), "a+b%2Bc");
}

TEST(PercentDecoding, DecodesValidEscapesAndKeepsTheRest) {
    EXPECT_EQ(percent_decode("%41%62%2f%2F"), "Ab//");
    // A '%' not followed by two hex digits is copied as it is.
    EXPECT_EQ(percent_decode("%zz%4%"), "%zz%4%");
    // '+' is not turned into a space, and %00 gives a NUL byte, so the expected string states its
    // length.
    EXPECT_EQ(percent_decode("%00%FF+"), std::string("\x00\xFF+", 3));
}

} // namespace
