#include "shell/text.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

struct TrimCase {
    const char* name;
    std::string input;
    std::string expected;
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_white_space(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         testing::Values(TrimCase{"empty", "", ""}, TrimCase{"only_blanks", " \t\n\r\v\f ", ""},
                                         TrimCase{"ascii", "  plan my week  ", "plan my week"},
                                         TrimCase{"inner_kept", "a  b", "a  b"},
                                         TrimCase{"no_break_space", "\xC2\xA0x\xC2\xA0", "x"},
                                         TrimCase{"next_line", "\xC2\x85x", "x"},
                                         TrimCase{"ideographic_space", "\xE3\x80\x80x\xE3\x80\x80", "x"},
                                         TrimCase{"line_separator", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
                                         // U+200B ZERO WIDTH SPACE has no White_Space property.
                                         TrimCase{"zero_width_space_kept", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
                                         TrimCase{"non_ascii_kept", " d\xC3\xA9j\xC3\xA0 ", "d\xC3\xA9j\xC3\xA0"},
                                         TrimCase{"invalid_bytes_kept", " \xFF x \xC2", "\xFF x \xC2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8PrefixTest, CountsCharactersNotBytes) {
    EXPECT_EQ(utf8_prefix("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(utf8_prefix("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_prefix("abc", 10), "abc");
    EXPECT_EQ(utf8_prefix("abc", 0), "");
}

TEST(Utf8PrefixTest, NeverSplitsAtruncatedSequence) {
    EXPECT_EQ(utf8_prefix("a\xE2\x82", 2), "a\xE2");
    EXPECT_EQ(utf8_prefix("a\xE2\x82", 3), "a\xE2\x82");
}

} // namespace
} // namespace orvane::shell
