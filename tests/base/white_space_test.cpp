/*
 * Checks trim_white_space, which strips characters with the Unicode White_Space property from both
 * ends of a string. These include multi-byte ones such as U+00A0, U+0085, U+3000, U+2003, U+2028
 * and U+2029. Inner spacing, other characters and bytes that are not valid UTF-8 are kept.
 */
#include "base/white_space.hpp"

#include <gtest/gtest.h>
#include <string>

namespace orvane::base {
namespace {

struct TrimCase {
    const char* name;
    std::string input;
    std::string expected;
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
    // Each case also runs as its own named test, so a failure names the character involved.
    EXPECT_EQ(trim_white_space(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    testing::Values(TrimCase{"empty", "", ""}, TrimCase{"only_blanks", " \t\n\r\v\f ", ""},
                    TrimCase{"ascii", "  plan my week  ", "plan my week"}, TrimCase{"inner_kept", "a  b", "a  b"},
                    TrimCase{"no_break_space", "\xC2\xA0x\xC2\xA0", "x"}, TrimCase{"next_line", "\xC2\x85x", "x"},
                    TrimCase{"ideographic_space", "\xE3\x80\x80x\xE3\x80\x80", "x"},
                    TrimCase{"line_separator", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
                    TrimCase{"mixed", " \t\u00a0\u3000x y\u2028\n", "x y"}, TrimCase{"only_em_space", "\u2003", ""},
                    // U+200B ZERO WIDTH SPACE has no White_Space property.
                    TrimCase{"zero_width_space_kept", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
                    TrimCase{"non_ascii_kept", " d\xC3\xA9j\xC3\xA0 ", "d\xC3\xA9j\xC3\xA0"},
                    TrimCase{"invalid_bytes_kept", " \xFF x \xC2", "\xFF x \xC2"},
                    TrimCase{"lone_invalid_byte", " \xFF ", "\xFF"},
                    // A stray continuation byte before a space is not part of the space.
                    TrimCase{"continuation_before_space", "x\x80 ", "x\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::base
