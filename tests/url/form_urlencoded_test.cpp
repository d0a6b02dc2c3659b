/*
 * Checks the form-encoding parser and serializer against exact expected text. A final round trip
 * covers every ASCII byte except NUL, plus multibyte text.
 */
#include "url/form_urlencoded.hpp"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using orvane::url::form_urlencoded_byte_serialize;
using orvane::url::form_urlencoded_parse;
using orvane::url::form_urlencoded_serialize;

TEST(FormUrlencodedParse, SplitsDecodesAndReadsPlusAsSpace) {
    // Empty segments between '&' are skipped, and a segment without '=' gets an empty value. Only
    // the first '=' splits a segment, so "g=h=i" keeps "h=i" as its value.
    EXPECT_EQ(form_urlencoded_parse("a=b+c&d=%41%2B&&e&=f&g=h=i&j+k=%20"),
              (Pairs{{"a", "b c"}, {"d", "A+"}, {"e", ""}, {"", "f"}, {"g", "h=i"}, {"j k", " "}}));
}

TEST(FormUrlencodedParse, EmptyInputGivesNoPairs) {
    EXPECT_TRUE(form_urlencoded_parse("").empty());
    EXPECT_TRUE(form_urlencoded_parse("&&&").empty());
}

TEST(FormUrlencodedParse, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(form_urlencoded_parse("a=%FF%C3%A9&%E2%82=x"),
              (Pairs{{"a", "\xEF\xBF\xBD\xC3\xA9"}, {"\xEF\xBF\xBD", "x"}}));
}

TEST(FormUrlencodedSerialize, WritesSpaceAsPlusAndUpperCaseEscapes) {
    // '+' is written as %2B so it cannot read back as a space, and an empty name and value still
    // give "=".
    EXPECT_EQ(form_urlencoded_serialize({{"a b", "c&d=e"}, {"\xC3\xA9", "*-._~!'()+"}, {"", ""}}),
              "a+b=c%26d%3De&%C3%A9=*-._%7E%21%27%28%29%2B&=");
    EXPECT_EQ(form_urlencoded_byte_serialize("\n\x7F/:?"), "%0A%7F%2F%3A%3F");
}

TEST(FormUrlencoded, RoundTripsEveryByteValueOfValidText) {
    std::string all;
    // Starts at 1 to skip NUL and stops before 0x80, so every byte here is plain ASCII; multibyte
    // text is appended after the loop.
    for (int c = 1; c < 0x80; ++c) {
        all.push_back(static_cast<char>(c));
    }
    all += "\xC3\xA9\xF0\x9F\x98\x80";
    const Pairs pairs{{all, all}, {"k", ""}};
    EXPECT_EQ(form_urlencoded_parse(form_urlencoded_serialize(pairs)), pairs);
}

} // namespace
