/*
 * Checks that utf8_prefix(text, n) keeps the first n characters, treating a complete multi-byte
 * sequence as one character. A count beyond the end returns the whole text, and a count of 0
 * returns "".
 */
#include "shell/text.hpp"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

TEST(Utf8PrefixTest, CountsCharactersNotBytes) {
    EXPECT_EQ(utf8_prefix("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(utf8_prefix("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_prefix("abc", 10), "abc");
    EXPECT_EQ(utf8_prefix("abc", 0), "");
}

TEST(Utf8PrefixTest, NeverSplitsAtruncatedSequence) {
    // A sequence cut short by the end of the text counts one character per byte. So a count of 2
    // keeps "a" and the lead byte, and a count of 3 keeps all three bytes.
    EXPECT_EQ(utf8_prefix("a\xE2\x82", 2), "a\xE2");
    EXPECT_EQ(utf8_prefix("a\xE2\x82", 3), "a\xE2\x82");
}

} // namespace
} // namespace orvane::shell
