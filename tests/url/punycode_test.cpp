/*
 * Checks Punycode encoding and decoding of single labels in both directions, with the text given
 * as code points, and checks that malformed encodings are refused.
 */
#include "base/utf8_text.hpp"
#include "url/punycode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace orvane::url::detail;

struct Sample {
    const char* name;
    const char* unicode;
    const char* encoded;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Sample& row, std::ostream* os) {
    *os << row.name;
}

class PunycodeTest : public testing::TestWithParam<Sample> {};

TEST_P(PunycodeTest, EncodesAndDecodes) {
    // Converts the UTF-8 sample to code points, the form that punycode_encode takes and
    // punycode_decode returns.
    const std::u32string text = orvane::base::utf8_to_code_points(GetParam().unicode);
    EXPECT_EQ(punycode_encode(text), GetParam().encoded);
    EXPECT_EQ(punycode_decode(GetParam().encoded), text);
}

// Basic characters are copied first and followed by '-' when any exist. Letters alone give "abc-",
// a leading hyphen is copied too, and a label with no basic characters gets no delimiter.
INSTANTIATE_TEST_SUITE_P(Punycode, PunycodeTest,
                         testing::Values(Sample{"Latin",
                                                "b\xC3\xBC"
                                                "cher",
                                                "bcher-kva"},
                                         Sample{"LeadingHyphen", "-\xE2\x80\xA0", "--xhn"},
                                         Sample{"NoBasicCharacters", "\xE2\x98\x83", "n3h"},
                                         Sample{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "wgv71a"},
                                         Sample{"Astral", "\xF0\x9F\x98\x80", "e28h"},
                                         Sample{"OnlyBasic", "abc", "abc-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Punycode, RefusesMalformedInput) {
    // Each input must be refused: a non-ASCII byte, a character outside the digit alphabet, a lone
    // digit and an overlong digit run.
    EXPECT_FALSE(punycode_decode("\xC3\xA9-abc"));
    EXPECT_FALSE(punycode_decode("a!"));
    EXPECT_FALSE(punycode_decode("9"));
    EXPECT_FALSE(punycode_decode("99999999999999"));
}

} // namespace
