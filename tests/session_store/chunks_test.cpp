/*
 * Checks the helpers that cut a session string into stored chunks. char_count counts Unicode
 * scalar values, not bytes. split_chunks cuts after every 900 of them, puts the shorter remainder
 * last and never splits a character. parse_count reads a chunk count, accepting only digits with
 * at most one leading plus and rejecting anything above the largest 64-bit value.
 */
#include "session_store/chunks.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace orvane::session_store {
namespace {

using testing::repeat;

TEST(Chunks, CountsScalarValuesNotBytes) {
    EXPECT_EQ(char_count(""), 0u);
    EXPECT_EQ(char_count("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u); // a, é, €, 😀
}

TEST(Chunks, CutsAtNineHundredCharactersWithTheRemainderLast) {
    EXPECT_TRUE(split_chunks("").empty());
    auto exact = split_chunks(repeat("x", 900));
    ASSERT_EQ(exact.size(), 1u);
    auto over = split_chunks(repeat("x", 901));
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[1], "x");
    // Sixteen full chunks of 900 hold 14400 characters, so the one character left over starts a
    // seventeenth.
    EXPECT_EQ(split_chunks(repeat("x", 14401)).size(), 17u);
}

TEST(Chunks, NeverSplitsACharacterOutsideTheBasicPlane) {
    const std::string smile = "\xF0\x9F\x98\x80";
    // 901 four-byte characters make 3604 bytes. Cutting by bytes would split one of them, while
    // cutting by characters leaves 900 whole ones in the first chunk.
    auto chunks = split_chunks(repeat(smile, 901));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], repeat(smile, 900));
    EXPECT_EQ(chunks[1], smile);
}

struct CountCase {
    const char* name;
    const char* text;
    std::optional<std::uint64_t> expected;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ParseCount, AcceptsDigitsWithAnOptionalPlus) {
    EXPECT_EQ(parse_count(GetParam().text), GetParam().expected);
}

// The largest 64-bit value parses and one more yields nullopt. Whitespace, a minus, a doubled
// plus, letters, and an empty or lone sign all fail too.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCount,
    ::testing::Values(CountCase{"Three", "3", 3}, CountCase{"PlusThree", "+3", 3}, CountCase{"Zero", "0", 0},
                      CountCase{"LeadingZeros", "003", 3}, CountCase{"Seventeen", "17", 17},
                      CountCase{"MaxU64", "18446744073709551615", 18446744073709551615ull},
                      CountCase{"Overflow", "18446744073709551616", std::nullopt}, CountCase{"Empty", "", std::nullopt},
                      CountCase{"LonePlus", "+", std::nullopt}, CountCase{"LoneMinus", "-", std::nullopt},
                      CountCase{"MinusOne", "-1", std::nullopt}, CountCase{"DoublePlus", "++3", std::nullopt},
                      CountCase{"SpaceBefore", " 3", std::nullopt}, CountCase{"SpaceAfter", "3 ", std::nullopt},
                      CountCase{"Letters", "abc", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::session_store
