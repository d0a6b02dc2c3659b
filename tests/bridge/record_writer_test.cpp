/*
 * Checks the text the bridge sends and builds. Poll requests and job results are written as
 * compact JSON with sorted keys. result_text caps text by characters and replaces bad UTF-8.
 * to_upper_full applies the full Unicode upper-case mapping, and reason_phrase gives the status
 * phrases.
 */
#include "bridge/reason_phrase.hpp"
#include "bridge/record_writer.hpp"
#include "bridge/unicode_text.hpp"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

TEST(RecordWriter, PollRequestIsCompactAndSorted) {
    // Keys come out alphabetically with no spaces. The id keeps its spaces, and only its quote is
    // escaped.
    EXPECT_EQ(write_poll_request({" t\"1 "}), R"({"action":"poll","tunnelId":" t\"1 "})");
}

TEST(RecordWriter, ThreeResultForms) {
    // A forwarded result gives resultBody and resultStatus. A blocked result gives a fixed error,
    // and a failed result gives its own message. Each form keeps alphabetical key order.
    EXPECT_EQ(write_job_result({"j", "t", ForwardedResult{"ok\u00e9", 404}}),
              "{\"action\":\"complete\",\"jobId\":\"j\",\"resultBody\":\"ok\u00e9\",\"resultStatus\":404,"
              "\"tunnelId\":\"t\"}");
    EXPECT_EQ(
        write_job_result({"j", "t", BlockedResult{}}),
        R"({"action":"complete","error":"Target not in local allowedTargets allowlist","jobId":"j","tunnelId":"t"})");
    EXPECT_EQ(write_job_result({"j", "t", FailedResult{"builder error"}}),
              R"({"action":"complete","error":"builder error","jobId":"j","tunnelId":"t"})");
}

std::string repeat(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), which for valid UTF-8 is the number
// of characters.
std::size_t scalar_count(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(ResultText, CapCountsCharactersNotBytes) {
    // The cap is 65000 characters: 65001 'a's lose one, 65000 three-byte euro signs are all kept
    // as 195000 bytes, and 70000 four-byte emoji are cut to 65000.
    EXPECT_EQ(result_text(repeat("a", 65000)), repeat("a", 65000));
    EXPECT_EQ(result_text(repeat("a", 65001)), repeat("a", 65000));
    EXPECT_EQ(result_text(repeat("\u20ac", 65000)).size(), 3u * 65000);
    EXPECT_EQ(scalar_count(result_text(repeat("\U0001F600", 70000))), 65000u);
}

struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Replacement : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Replacement, UsesMaximalSubparts) {
    EXPECT_EQ(result_text(GetParam().bytes), GetParam().text);
}

const std::string fffd = "\xEF\xBF\xBD";

// Each maximal subpart of a bad sequence becomes one U+FFFD. E2 82 is a valid start of a
// three-byte sequence, so it gives one. A0 may not follow ED, so ED A0 80 gives three. 90 may not
// follow F4, so F4 90 80 80 gives four. C0 never starts a valid sequence. A leading byte order
// mark stays as text.
INSTANTIATE_TEST_SUITE_P(ResultText, Utf8Replacement,
                         ::testing::Values(DecodeCase{"FfFe", "\xFF\xFE", fffd + fffd},
                                           DecodeCase{"BomKept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
                                           DecodeCase{"TruncatedThreeByte", "\xE2\x82x", fffd + "x"},
                                           DecodeCase{"SurrogateBytes", "\xED\xA0\x80", fffd + fffd + fffd},
                                           DecodeCase{"Overlong", "\xC0\xAF", fffd + fffd},
                                           DecodeCase{"AboveMax", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
                                           DecodeCase{"TruncatedAtEnd", "a\xF0\x9F\x98", "a" + fffd},
                                           DecodeCase{"LoneContinuation",
                                                      "\x80"
                                                      "a",
                                                      fffd + "a"}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(ResultText, ReplacementsCountTowardsTheCap) {
    // Each invalid byte becomes one three-byte replacement that counts as a character, so 70000
    // bytes end as 65000 replacements.
    const std::string text = result_text(repeat("\xFF", 70000));
    EXPECT_EQ(text, repeat(fffd, 65000));
}

TEST(UnicodeText, UpperCasesByTheFullMapping) {
    // The mapping may lengthen the text: "ß" becomes "SS". It applies no Turkish rule. Invalid
    // bytes pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"post", "POST"},
        {"get it", "GET IT"},
        {"stra\u00dfe", "STRASSE"},
        {"\ufb01", "FI"},           // the ligature fi
        {"\u1fb3", "\u0391\u0399"}, // alpha with ypogegrammeni
        {"\u0149", "\u02bcN"},      // n preceded by apostrophe
        {"i", "I"},                 // no Turkish dotted capital
        {"\u00e9t\u00e9", "\u00c9T\u00c9"},
        {"a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"}, // invalid bytes stay as they are
    };
    for (const auto& [text, upper] : cases) {
        EXPECT_EQ(to_upper_full(text), upper) << text;
    }
}

TEST(ReasonPhrase, RegistryPhrasesAndUnknown) {
    // Codes outside the registry, 0 included, get one fixed placeholder.
    EXPECT_EQ(reason_phrase(401), "Unauthorized");
    EXPECT_EQ(reason_phrase(404), "Not Found");
    EXPECT_EQ(reason_phrase(503), "Service Unavailable");
    EXPECT_EQ(reason_phrase(299), "<unknown status code>");
    EXPECT_EQ(reason_phrase(0), "<unknown status code>");
}

} // namespace
} // namespace orvane::bridge
