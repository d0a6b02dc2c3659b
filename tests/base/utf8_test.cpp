#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::base::append_utf8;
using orvane::base::decode_utf8_at;
using orvane::base::is_valid_utf8;

struct Step {
    std::string bytes;
    char32_t code;
    std::size_t length;
    bool valid;
};

// Ill-formed input spans its maximal subpart: the bytes that could still have begun a well-formed sequence.
TEST(Utf8, DecodesOneCharacterOrReportsTheMaximalSubpart) {
    const Step steps[] = {
        {"a", U'a', 1, true},
        {"\xC3\xA9", 0xE9, 2, true},
        {"\xE2\x82\xAC", 0x20AC, 3, true},
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\xEF\xBF\xBF", 0xFFFF, 3, true},
        {"\xC0\x80", 0xFFFD, 1, false},         // overlong lead
        {"\xC1\xBF", 0xFFFD, 1, false},         // overlong lead
        {"\xE0\x80\x80", 0xFFFD, 1, false},     // overlong three-byte form
        {"\xF0\x80\x80\x80", 0xFFFD, 1, false}, // overlong four-byte form
        {"\xED\xA0\x80", 0xFFFD, 1, false},     // encoded high surrogate
        {"\xED\xBF\xBF", 0xFFFD, 1, false},     // encoded low surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false}, // past U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xFF", 0xFFFD, 1, false},
        {"\x80", 0xFFFD, 1, false},      // lone continuation byte
        {"\xE2\x82", 0xFFFD, 2, false},  // cut short at the end
        {"\xE2\x82z", 0xFFFD, 2, false}, // cut short by an ASCII byte
        {"\xF0\x9F\x98", 0xFFFD, 3, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::PrintToString(step.bytes));
        const auto got = decode_utf8_at(step.bytes, 0);
        EXPECT_EQ(got.code, step.code);
        EXPECT_EQ(got.length, step.length);
        EXPECT_EQ(got.valid, step.valid);
        EXPECT_EQ(is_valid_utf8(step.bytes), step.valid && step.length == step.bytes.size());
    }
}

TEST(Utf8, DecodesFromTheGivenPosition) {
    const std::string text = "x\xE2\x82\xAC";
    const auto got = decode_utf8_at(text, 1);
    EXPECT_EQ(got.code, 0x20ACu);
    EXPECT_EQ(got.length, 3u);
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_FALSE(is_valid_utf8("ok\xC3"));
}

TEST(Utf8, EncodingRoundTripsAtEveryLengthBoundary) {
    for (const char32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        std::string bytes;
        append_utf8(bytes, code);
        const auto got = decode_utf8_at(bytes, 0);
        EXPECT_TRUE(got.valid) << std::hex << static_cast<std::uint32_t>(code);
        EXPECT_EQ(got.code, code);
        EXPECT_EQ(got.length, bytes.size());
    }
}

TEST(Utf8, CharacterStartBacksOffToTheLeadByteNoFurtherThanTheFloor) {
    const std::string text = "a\u00e9\u20ac\U0001F600"; // 1, 2, 3 and 4 bytes: starts at 0, 1, 3 and 6
    struct Case {
        std::size_t at;
        std::size_t floor;
        std::size_t start;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{4, 0, 3}, Case{5, 0, 3}, Case{7, 0, 6},
                         Case{9, 0, 6}, Case{10, 0, 10}, Case{5, 4, 4}, Case{2, 2, 2}}) {
        EXPECT_EQ(orvane::base::utf8_char_start(text, c.at, c.floor), c.start) << c.at << " above " << c.floor;
    }
    // Stray continuation bytes have no lead byte to go back to.
    EXPECT_EQ(orvane::base::utf8_char_start("\x80\x80\x80", 2), 0u);
}

} // namespace
