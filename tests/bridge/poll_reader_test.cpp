/*
 * Tests read_poll_response on replies it must refuse, on replies it reads without a job, on the
 * object and positional job forms, and on the text it produces for a job body. A reply is either a
 * value or an error string. Its optional job holds id and target, plus an optional method, path,
 * body text and header map. nlohmann::json serves as the reference: which texts it accepts decides
 * acceptance, and write_job_body of its parse gives the expected body text. Most tests therefore
 * compare against that pair rather than fixed strings.
 */
#include "bridge/poll_reader.hpp"
#include "support/job_body_writer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace orvane::bridge {
namespace {

using testing::write_job_body;

// One reply text that must yield no job, either by being refused or by reading without one.
struct NoJobCase {
    std::string name;
    std::string body;
    bool readable; // false: the read fails; true: it reads, without a job
};

// Makes gtest print the case name instead of the raw bytes of the body.
void PrintTo(const NoJobCase& c, std::ostream* os) {
    *os << c.name;
}

class PollReplyWithoutJob : public ::testing::TestWithParam<NoJobCase> {};

TEST_P(PollReplyWithoutJob, YieldsNoJob) {
    const auto reply = read_poll_response(GetParam().body);
    // reply.error() is only evaluated when there is no value, so the message is shown only for a
    // refused reply.
    EXPECT_EQ(reply.has_value(), GetParam().readable) << (reply ? "" : reply.error());
    if (reply) {
        EXPECT_FALSE(reply->job.has_value());
    }
}

// nested(depth) opens and closes depth arrays; for example, nested(2) is "[[]]".
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The top level is either an object or a one-element array holding the job. A bare null, an empty
// array and two elements are refused. Only space, tab, CR and LF count as whitespace, and a byte
// order mark is refused anywhere. Repeated job, id or body keys are refused, while repeated
// unknown keys are not. A positional job with five or seven fields is refused. The outer object
// plus nested(127) makes 128 levels and reads; one more level is refused.
INSTANTIATE_TEST_SUITE_P(
    Reader, PollReplyWithoutJob,
    ::testing::Values(
        NoJobCase{"EmptyObject", "{}", true}, NoJobCase{"NullJob", R"({"job":null})", true},
        NoJobCase{"WhitespaceAround", " \t\r\n{\"job\":null}\n ", true}, NoJobCase{"PositionalNull", "[null]", true},
        NoJobCase{"UnknownKeysOnly", R"({"x":1,"x":2})", true}, NoJobCase{"EmptyBody", "", false},
        NoJobCase{"NullLiteral", "null", false}, NoJobCase{"TrailingText", R"({"job":null} x)", false},
        NoJobCase{"TwoValues", "{}{}", false}, NoJobCase{"FormFeedIsNotWhitespace", "\f{}", false},
        NoJobCase{"JobWithoutTarget", R"({"job":{"id":"1"}})", false},
        NoJobCase{"JobWithoutId", R"({"job":{"target":"http://x"}})", false},
        NoJobCase{"NumericId", R"({"job":{"id":1,"target":"http://x"}})", false},
        NoJobCase{"NumericHeaderValue", R"({"job":{"id":"1","target":"http://x","headers":{"a":1}}})", false},
        NoJobCase{"HeadersArray", R"({"job":{"id":"1","target":"http://x","headers":["a"]}})", false},
        NoJobCase{"MethodNumber", R"({"job":{"id":"1","target":"http://x","method":5}})", false},
        NoJobCase{"PathBool", R"({"job":{"id":"1","target":"http://x","path":true}})", false},
        NoJobCase{"TwoJobKeys", R"({"job":null,"job":null})", false},
        NoJobCase{"TwoIdKeys", R"({"job":{"id":"1","id":"2","target":"http://x"}})", false},
        NoJobCase{"TwoBodyKeys", R"({"job":{"id":"1","target":"http://x","body":1,"body":2}})", false},
        NoJobCase{"JobString", R"({"job":"x"})", false}, NoJobCase{"TopLevelString", R"("job")", false},
        NoJobCase{"PositionalTwoElements", "[null,null]", false}, NoJobCase{"PositionalEmpty", "[]", false},
        NoJobCase{"PositionalJobFiveFields", R"({"job":["1","http://x",null,null,null]})", false},
        NoJobCase{"PositionalJobSevenFields", R"({"job":["1","http://x",null,null,null,null,null]})", false},
        NoJobCase{"ByteOrderMark", "\xEF\xBB\xBF{\"job\":{\"id\":\"j\",\"target\":\"http://x\"}}", false},
        NoJobCase{"ByteOrderMarkAfterWhitespace", " \xEF\xBB\xBF{}", false},
        NoJobCase{"ByteOrderMarkAfterValue", "{}\xEF\xBB\xBF", false},
        NoJobCase{"NulByteAfterValue", std::string("{\"job\":null}\0{}", 15), false},
        NoJobCase{"InvalidUtf8", "{\"job\":null,\"x\":\"\xFF\"}", false},
        NoJobCase{"Depth128", "{\"x\":" + nested(127) + "}", true},
        NoJobCase{"Depth129", "{\"x\":" + nested(128) + "}", false}, NoJobCase{"VeryDeep", nested(100000), false}),
    [](const ::testing::TestParamInfo<NoJobCase>& info) { return info.param.name; });

// Unknown keys are skipped whatever their value, even when repeated, as "note" is.
TEST(PollReader, MinimalJobTakesDefaultsAndSkipsUnknownKeys) {
    const auto reply = read_poll_response(
        R"({"extra":{"deep":[1,2]},"job":{"id":"j1","target":"http://localhost:3000","note":"x","note":[]}})");
    ASSERT_TRUE(reply) << reply.error();
    ASSERT_TRUE(reply->job);
    EXPECT_EQ(reply->job->id, "j1");
    EXPECT_EQ(reply->job->target, "http://localhost:3000");
    EXPECT_FALSE(reply->job->method);
    EXPECT_FALSE(reply->job->path);
    EXPECT_FALSE(reply->job->body);
    EXPECT_FALSE(reply->job->headers);
}

// Header names stay exact: "X-A" and "x-a" are two entries, and for the repeated "X-A" the last
// value, "3", wins.
TEST(PollReader, FullJobInBothForms) {
    const std::string object = R"({"job":{"id":"j","target":"http://t","method":"post","path":"/p?q=1",)"
                               R"("body":{"b":1,"a":[true,null]},"headers":{"X-A":"1","x-a":"2","X-A":"3"}}})";
    // The positional form is [[id, target, method, path, body, headers]], and it must read exactly
    // like the object form.
    const std::string positional =
        R"([["j","http://t","post","/p?q=1",{"b":1,"a":[true,null]},{"X-A":"1","x-a":"2","X-A":"3"}]])";
    for (const auto& text : {object, positional}) {
        const auto reply = read_poll_response(text);
        ASSERT_TRUE(reply && reply->job) << text;
        const auto& job = *reply->job;
        EXPECT_EQ(job.method, "post");
        EXPECT_EQ(job.path, "/p?q=1");
        ASSERT_TRUE(job.body);
        // The body comes back re-serialised, with keys sorted and no spaces.
        EXPECT_EQ(*job.body, R"({"a":[true,null],"b":1})");
        ASSERT_TRUE(job.headers);
        EXPECT_EQ(job.headers->size(), 2u);
        EXPECT_EQ(job.headers->at("X-A"), "3");
        EXPECT_EQ(job.headers->at("x-a"), "2");
    }
}

// A null field counts as absent, not as an empty value.
TEST(PollReader, NullFieldsMeanAbsent) {
    const auto reply =
        read_poll_response(R"({"job":{"id":"j","target":"t","method":null,"path":null,"body":null,"headers":null}})");
    ASSERT_TRUE(reply && reply->job);
    EXPECT_FALSE(reply->job->method || reply->job->path || reply->job->body || reply->job->headers);
}

// body_json is placed as the job's body, and forwarded is the exact body text expected back.
struct BodyCase {
    std::string name;
    std::string body_json;
    std::string forwarded;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class JobBodyReserialised : public ::testing::TestWithParam<BodyCase> {};

TEST_P(JobBodyReserialised, AsTheLocalServiceGetsIt) {
    const auto reply = read_poll_response(R"({"job":{"id":"j","target":"t","body":)" + GetParam().body_json + "}}");
    ASSERT_TRUE(reply && reply->job && reply->job->body);
    EXPECT_EQ(*reply->job->body, GetParam().forwarded);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, JobBodyReserialised,
    ::testing::Values(BodyCase{"KeysSorted", R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
                      BodyCase{"RepeatedKeyLastWins", R"({"a":1,"a":2})", R"({"a":2})"},
                      BodyCase{"Whitespace", "[ 1 , { \"x\" : \"y\" } ]", R"([1,{"x":"y"}])"},
                      BodyCase{"ExponentBecomesDouble", "1e2", "100.0"},
                      BodyCase{"NegativeInteger", "-9223372036854775808", "-9223372036854775808"},
                      BodyCase{"LargeUnsigned", "18446744073709551615", "18446744073709551615"},
                      BodyCase{"IntegerUnchanged", "[100,-0,0]", "[100,0,0]"},
                      BodyCase{"ShortestForms", "[1e2,0.1,1e300,1e-7]", "[100.0,0.1,1e300,1e-7]"},
                      BodyCase{"BeyondU64", "18446744073709551616", "1.8446744073709552e19"},
                      BodyCase{"BelowI64", "-9223372036854775809", "-9.223372036854776e18"},
                      BodyCase{"Fraction", "0.1", "0.1"},
                      BodyCase{"FewestDigits", "[0.30000000000000004,1.10,2.50e0,123.456]",
                               "[0.30000000000000004,1.1,2.5,123.456]"},
                      BodyCase{"SmallestPlain", "[1e-5,1.5e-5,9.99e-6]", "[0.00001,0.000015,9.99e-6]"},
                      BodyCase{"LargestPlain", "[1e15,9007199254740993.0,9999999999999998e0]",
                               "[1000000000000000.0,9007199254740992.0,9999999999999998.0]"},
                      BodyCase{"FirstExponent", "[1e16,1.5e16,-1.25E+17]", "[1e16,1.5e16,-1.25e17]"},
                      BodyCase{"Zeros", "[0.0,-0.0,0e7,1e-400,-1e-400]", "[0.0,-0.0,0.0,0.0,-0.0]"},
                      BodyCase{"Extremes", "[5e-324,1.7976931348623157e308,-2.2250738585072014E-308]",
                               "[5e-324,1.7976931348623157e308,-2.2250738585072014e-308]"},
                      BodyCase{"String", R"("a\u00e9\n")", "\"a\xC3\xA9\\n\""},
                      BodyCase{"ControlEscaped", R"("\u0001")", R"("\u0001")"},
                      BodyCase{"SolidusUnescaped", R"("a\/b")", R"("a/b")"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// Across the whole range of doubles: each text reads back to its double, no shorter correctly rounded text does, and
// the plain form holds exactly from 1e-5 up to below 1e16.
TEST(PollReader, BodyNumbersAreShortestAndReadBack) {
    // A fixed seed, so each run draws the same values and a failure can be repeated.
    std::mt19937_64 random(5);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        // A random 64-bit pattern read as a double covers every exponent. NaN, infinities and zero
        // are skipped.
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value) || value == 0) {
            continue;
        }
        // On odd iterations the value is redrawn as a significand in [1, 2) times 2^e, with e from
        // -24 to 63. This covers both edges of the plain range.
        if (i % 2) {
            // Around the plain range, 2^-24 .. 2^64, with a random 53-bit significand.
            value =
                std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, static_cast<int>(random() % 88) - 24);
        }
        std::string text = write_job_body(nlohmann::json(value));
        // The printed text must read back to exactly the same double.
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Collects the significant digits: the digits before any 'e', without leading zeros, and
        // in plain form without trailing zeros. For example, "100.0" gives "1000" and then "1",
        // and "0.00001" gives "1".
        const std::string digits = [&] {
            std::string all;
            for (const char c : text.substr(0, text.find('e'))) {
                if (std::isdigit(static_cast<unsigned char>(c)) && !(all.empty() && c == '0')) {
                    all.push_back(c);
                }
            }
            while (text.find('e') == std::string::npos && all.size() > 1 && all.back() == '0') {
                all.pop_back();
            }
            return all;
        }();
        // "%.*e" with precision digits-2 prints one significant digit fewer. If that text still
        // read back to the value, the printed form was not the shortest. For example, 17 digits
        // are checked against a 16-digit form.
        if (digits.size() > 1) {
            char shorter[64];
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, value);
            EXPECT_NE(std::strtod(shorter, nullptr), value) << text << " could be " << shorter;
        }
        const double magnitude = std::fabs(value);
        // The exponent form appears exactly outside the plain range.
        const bool plain = magnitude >= 1e-5 && magnitude < 1e16;
        EXPECT_EQ(text.find('e') == std::string::npos, plain) << text;
        // A '.' appears in every plain number, because whole values get ".0". In exponent form it
        // appears only with more than one digit: "1e16" has none, "1.5e16" has one.
        EXPECT_EQ(text.find('.') != std::string::npos, plain || digits.size() > 1) << text;
        // The exponent is written with a lower-case 'e', no plus sign and no leading zero.
        EXPECT_EQ(text.find_first_of("+E"), std::string::npos) << text;
        EXPECT_EQ(text.find("e0"), std::string::npos) << text;
        EXPECT_EQ(text.find("e-0"), std::string::npos) << text;
    }
}

// nlohmann::json's own reading is the reference, written out by write_job_body: same key order, same last-wins rule,
// same numbers.
TEST(PollReader, BodyTextAgreesWithAFullParse) {
    // The bodies cover repeated keys at several depths, escaped and non-ASCII keys that sort by
    // their UTF-8 bytes, punctuation inside strings, and numbers at the integer and double limits.
    const std::vector<std::string> bodies{
        R"({})",
        R"([])",
        R"({"b":{"d":1,"c":[{"z":0,"y":1},{}]},"a":[]})",
        R"({"a":1,"b":2,"a":{"q":[1,{"s":1,"r":2}]}})",
        R"({"k":1,"k":2,"k":3})",
        R"({"z":"x","\n":"nl","A":"upper","\u00e9":"e-acute","\u0001":"c1","\"":"q"})",
        R"({"\u00e9":1,"e":2,"\ud83d\ude00":3,"\u00ff":4})",
        R"({"a,b":"}","a":"{","a]":"[,"})",
        R"([{"b":"\\","a":"\\\""},[[{"y":null,"x":true}]]])",
        R"({"n":[1e2,-0.0,0.5e-3,1E300,-9223372036854775809,12345678901234567890]})",
        R"("\u001f\b\f\t\r\u007f")",
    };
    for (const auto& body : bodies) {
        const auto reply = read_poll_response(R"({"job":{"id":"j","target":"t","body":)" + body + "}}");
        ASSERT_TRUE(reply && reply->job && reply->job->body) << body;
        EXPECT_EQ(*reply->job->body, write_job_body(nlohmann::json::parse(body))) << body;
    }
}

// Values the reader's own tokenizer must take or refuse exactly as nlohmann::json does, as a job body and under a
// key nobody reads; a value taken must come out as write_job_body writes nlohmann::json's reading of it.
TEST(PollReader, TakesAndRefusesValuesAsNlohmannJsonDoes) {
    // At every 997th byte, a 12-byte stretch is overwritten with an escape-heavy unit. The unit
    // alternates between a surrogate-pair escape and a mix of raw UTF-8, escapes, a quote and
    // backslashes. These sequences therefore land at many offsets inside one long string.
    std::string long_text(70000, 'a');
    for (std::size_t at = 0; at + 12 < long_text.size(); at += 997) {
        long_text.replace(at, 12, at % 2 ? "\\ud83d\\ude00" : "\xC3\xA9\\n\\u00e9\"\\\\\\");
    }
    // The values cover escapes, lone and paired surrogates, and overlong, truncated, surrogate and
    // out-of-range UTF-8. They also cover leading zeros, signs, missing digits, overflow,
    // underflow and huge exponents, broken literals and structure, and form feed and vertical tab
    // used as whitespace.
    const std::vector<std::string> values{
        // strings
        R"("")", R"("\u0000")", R"("\ud83d\ude00")", R"("\uD83D\uDE00x")", R"("\ud83d")", R"("\ud83dx")",
        R"("\ud83d\u0041")", R"("\ude00")", R"("\u12")", R"("\u12G4")", R"("\x")", R"("\)", R"("abc)", "\"a\tb\"",
        "\"a\x7F\"", "\"\xF0\x9F\x98\x80\"", "\"\xC0\x80\"", "\"\xC2\"", "\"\xE0\x80\x80\"", "\"\xE0\xA0\x80\"",
        "\"\xED\xA0\x80\"", "\"\xED\x9F\xBF\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"",
        "\"\x80\"", "\"\xE2\x82\"", "\"\xEF\xBB\xBF\"", "\"" + long_text + "\"",
        // numbers
        "0", "-0", "-0.0", "0.0e0", "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "1E+5", "1e-5", "2.5E-3",
        "9223372036854775807", "-9223372036854775809", "18446744073709551616", "1e308", "1e309", "-1e400", "1e-400",
        "-1e-400", "2.4e-324", "4.9e-324", "123456789012345678901234567890e-30", "1" + std::string(400, '0'),
        "0." + std::string(400, '0') + "1", "1e99999999999999999999", "1e-99999999999999999999", "0x10", "1.5e3.2",
        // literals and structure
        "true", "false", "null", "tru", "nul", "trueX", "True", "[]", "[1,]", "[,1]", "[1 2]", "{}", R"({"a":1,})",
        R"({"a" 1})", R"({1:2})", R"({"":0,"":1})", R"({"a":{"b":[{"c":"\u00e9"}]}})", "[", "{", R"({"a":)", "[1",
        " [ 1 , 2 ] ", "[\f1]", "[\v1]"};
    for (const auto& value : values) {
        // nlohmann::json::accept gives the expected verdict for each value.
        const bool valid = nlohmann::json::accept(value);
        const auto as_body = read_poll_response(R"({"job":{"id":"j","target":"t","body":)" + value + "}}");
        // The same value under an unknown key must decide the whole reply, so skipping a value
        // still requires it to be well formed.
        const auto unread = read_poll_response(R"({"job":null,"x":)" + value + "}");
        EXPECT_EQ(as_body.has_value(), valid) << value;
        EXPECT_EQ(unread.has_value(), valid) << value;
        // A "null" body means no body, so there is no text to compare.
        if (valid && as_body && value != "null") {
            ASSERT_TRUE(as_body->job && as_body->job->body) << value;
            EXPECT_EQ(*as_body->job->body, write_job_body(nlohmann::json::parse(value))) << value;
        }
    }
}

// Objects far larger than the room the sort works in, keys in several orders and repeated, come out as a full parse
// gives them: as a body, sorted with the last of each key; as headers, the last value of each name.
TEST(PollReader, LargeObjectsKeepTheLastOfEachKey) {
    // Large enough that each object repeats many keys across a long run of records.
    constexpr int n = 60000;
    std::mt19937 random(7);
    // Four key orders: random with many repeats, falling, mostly rising with every third key
    // falling, and escaped keys with only 100 distinct names.
    const std::vector<std::function<std::string(int)>> key_orders{
        [&](int) { return "k" + std::to_string(random() % (n / 2)); },
        [](int i) { return "k" + std::to_string(1000000 - i); },
        [](int i) { return "k" + std::to_string(i % 3 == 0 ? 1000000 - i : i); },
        [](int i) { return std::string(i % 2 ? "\\u00e9" : "\\n") + std::to_string(n - i % 100); },
    };
    for (const auto& key_of : key_orders) {
        std::string body = "{";
        std::string headers = "{";
        for (int i = 0; i < n; ++i) {
            const std::string key = (i ? ",\"" : "\"") + key_of(i) + "\":";
            // Every fifth body value is an object with brackets, quotes and braces inside its
            // strings. The values differ in size and can only be skipped by reading them.
            body += key + (i % 5 == 0 ? R"({"y":[1,"]"],"x":"\"}"})" : std::to_string(i));
            headers += key + "\"" + std::to_string(i) + "\"";
        }
        body += "}";
        headers += "}";
        const auto reply =
            read_poll_response(R"({"job":{"id":"j","target":"t","body":)" + body + R"(,"headers":)" + headers + "}}");
        ASSERT_TRUE(reply && reply->job && reply->job->body && reply->job->headers);
        EXPECT_EQ(*reply->job->body, write_job_body(nlohmann::json::parse(body)));
        // The headers are compared as a map, and the size check also shows that the reply's header
        // container holds no leftover duplicates.
        const auto expected = nlohmann::json::parse(headers).get<std::map<std::string, std::string>>();
        const std::map<std::string, std::string> got(reply->job->headers->begin(), reply->job->headers->end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(reply->job->headers->size(), expected.size());
    }
}

TEST(PollReader, LargeRepliesWithUnknownKeysAndLargeBodiesRead) {
    std::string zeros = "0";
    // 100001 zeros make one large array.
    for (int i = 0; i < 100000; ++i) {
        zeros += ",0";
    }
    const auto unknown = read_poll_response(R"({"job":null,"x":[)" + zeros + "]}");
    ASSERT_TRUE(unknown) << unknown.error();
    EXPECT_FALSE(unknown->job);
    const auto in_body =
        read_poll_response(R"({"x":{"job":{"id":"no"}},"job":{"id":"j","target":"t","body":{"x":[)" + zeros + "]}}}");
    ASSERT_TRUE(in_body && in_body->job && in_body->job->body);
    EXPECT_EQ(in_body->job->id, "j");
    EXPECT_EQ(*in_body->job->body, R"({"x":[)" + zeros + "]}");
}

} // namespace
} // namespace orvane::bridge
