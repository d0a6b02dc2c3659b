/*
 * Checks validity, lossy decoding and sanitizing against the same table. For each case,
 * is_valid_utf8, decode_utf8_lossy with a cap of 100 characters, and utf8_sanitize must agree.
 * Each maximal ill-formed subpart becomes one U+FFFD. decode_utf8_at reports the code, length and
 * validity of the single character at a given byte offset.
 */
#include "base/utf8.hpp"
#include "base/utf8_text.hpp"

#include <gtest/gtest.h>
#include <string>

namespace orvane::base {
namespace {

// The UTF-8 bytes of U+FFFD, used to build the expected lossy strings.
const std::string fffd = "\xEF\xBF\xBD";

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::string lossy; // each maximal ill-formed subpart becomes one U+FFFD
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ValidityAndMaximalSubpartReplacement) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
    EXPECT_EQ(decode_utf8_lossy(GetParam().bytes, 100), GetParam().lossy);
    EXPECT_EQ(utf8_sanitize(GetParam().bytes), GetParam().lossy);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test,
                         testing::Values(Utf8Case{"empty", "", true, ""}, Utf8Case{"ascii", "abc", true, "abc"},
                                         Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
                                         Utf8Case{"real_replacement_char", fffd, true, fffd},
                                         Utf8Case{"overlong_two_bytes", "\xC0\xAF", false, fffd + fffd},
                                         Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false, fffd + fffd + fffd},
                                         Utf8Case{"encoded_surrogate", "a\xED\xA0\x80", false,
                                                  "a" + fffd + fffd + fffd},
                                         Utf8Case{"past_max", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
                                         Utf8Case{"lead_f5", "\xF5\x80", false, fffd + fffd},
                                         Utf8Case{"truncated_is_one_subpart",
                                                  "\xE2\x82"
                                                  "a",
                                                  false, fffd + "a"},
                                         Utf8Case{"truncated_at_end", "a\xF0\x9F\x98", false, "a" + fffd},
                                         Utf8Case{"lone_continuation",
                                                  "\x80"
                                                  "a",
                                                  false, fffd + "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Lossy, KeepsAtMostMaxChars) {
    // The cap counts characters, not bytes: "h" and the two-byte "é" are the two that are kept.
    EXPECT_EQ(decode_utf8_lossy("h\xC3\xA9llo", 2), "h\xC3\xA9");
    // Each replacement counts as one character toward the cap.
    EXPECT_EQ(decode_utf8_lossy("\xFF\xFF\xFF", 2), fffd + fffd);
    EXPECT_EQ(decode_utf8_lossy("abc", 0), "");
}

TEST(Utf8Decode, ReportsLengthOfEachStep) {
    const Utf8Char valid = decode_utf8_at("x\xE2\x82\xAC", 1);
    EXPECT_TRUE(valid.valid);
    EXPECT_EQ(valid.code, U'\u20AC');
    EXPECT_EQ(valid.length, 3u);
    // The cut-off pair reports a length of 2, so a caller stepping by length skips both bytes at
    // once.
    const Utf8Char truncated = decode_utf8_at("\xE2\x82", 0);
    EXPECT_FALSE(truncated.valid);
    EXPECT_EQ(truncated.code, U'\uFFFD');
    EXPECT_EQ(truncated.length, 2u);
}

} // namespace
} // namespace orvane::base
