/*
 * Checks the ASCII helpers. Equality and prefix tests fold only the letters A to Z, whatever the
 * locale. hex_value maps a hex digit of either case to 0 to 15 and any other character to -1.
 */
#include "base/ascii.hpp"

#include <gtest/gtest.h>

namespace {

using namespace orvane::base;

TEST(Ascii, ComparesByAsciiCaseOnly) {
    EXPECT_TRUE(ascii_iequals("Content-Length", "content-length"));
    EXPECT_TRUE(ascii_iequals("", ""));
    EXPECT_FALSE(ascii_iequals("content-length", "content-lengths"));
    EXPECT_FALSE(ascii_iequals("a", "b"));
    // Bytes outside ASCII never fold, whatever the locale: a Latin-1 'É' is not 'é', '[' is not '{'.
    EXPECT_FALSE(ascii_iequals("\xC9", "\xE9"));
    EXPECT_FALSE(ascii_iequals("[", "{"));
    EXPECT_TRUE(ascii_istarts_with("HTTPS://host", "https://"));
    // A prefix longer than the text never matches, even when the text is a case-folded start of
    // it.
    EXPECT_FALSE(ascii_istarts_with("http", "https://"));
}

TEST(Ascii, HexDigitValues) {
    // The cases sit on each edge of the digit ranges: '/' and ':' just outside '0' to '9', '@' and
    // 'G' just outside 'A' to 'F', and 'g' just past 'f'.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                                          {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'\0', -1}};
    for (const auto& [c, value] : cases) {
        EXPECT_EQ(hex_value(c), value) << c;
    }
}

} // namespace
