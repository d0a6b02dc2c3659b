#include "bridge/protocol_records.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace orvane::bridge {
namespace {

struct NoJobCase {
    std::string name;
    std::string body;
    bool readable; // false: the read fails; true: it reads, without a job
};

void PrintTo(const NoJobCase& c, std::ostream* os) {
    *os << c.name;
}

class PollReplyWithoutJob : public ::testing::TestWithParam<NoJobCase> {};

TEST_P(PollReplyWithoutJob, YieldsNoJob) {
    const auto reply = read_poll_response(GetParam().body);
    EXPECT_EQ(reply.has_value(), GetParam().readable) << (reply ? "" : reply.error());
    if (reply) {
        EXPECT_FALSE(reply->job.has_value());
    }
}

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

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
        NoJobCase{"InvalidUtf8", "{\"job\":null,\"x\":\"\xFF\"}", false},
        NoJobCase{"Depth128", "{\"x\":" + nested(127) + "}", true},
        NoJobCase{"Depth129", "{\"x\":" + nested(128) + "}", false}, NoJobCase{"VeryDeep", nested(100000), false}),
    [](const ::testing::TestParamInfo<NoJobCase>& info) { return info.param.name; });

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

TEST(PollReader, FullJobInBothForms) {
    const std::string object = R"({"job":{"id":"j","target":"http://t","method":"post","path":"/p?q=1",)"
                               R"("body":{"b":1,"a":[true,null]},"headers":{"X-A":"1","x-a":"2","X-A":"3"}}})";
    const std::string positional =
        R"([["j","http://t","post","/p?q=1",{"b":1,"a":[true,null]},{"X-A":"1","x-a":"2","X-A":"3"}]])";
    for (const auto& text : {object, positional}) {
        const auto reply = read_poll_response(text);
        ASSERT_TRUE(reply && reply->job) << text;
        const auto& job = *reply->job;
        EXPECT_EQ(job.method, "post");
        EXPECT_EQ(job.path, "/p?q=1");
        ASSERT_TRUE(job.body);
        EXPECT_EQ(*job.body, R"({"a":[true,null],"b":1})");
        ASSERT_TRUE(job.headers);
        EXPECT_EQ(job.headers->size(), 2u);
        EXPECT_EQ(job.headers->at("X-A"), "3");
        EXPECT_EQ(job.headers->at("x-a"), "2");
    }
}

TEST(PollReader, NullFieldsMeanAbsent) {
    const auto reply =
        read_poll_response(R"({"job":{"id":"j","target":"t","method":null,"path":null,"body":null,"headers":null}})");
    ASSERT_TRUE(reply && reply->job);
    EXPECT_FALSE(reply->job->method || reply->job->path || reply->job->body || reply->job->headers);
}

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

INSTANTIATE_TEST_SUITE_P(Writer, JobBodyReserialised,
                         ::testing::Values(BodyCase{"KeysSorted", R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
                                           BodyCase{"RepeatedKeyLastWins", R"({"a":1,"a":2})", R"({"a":2})"},
                                           BodyCase{"Whitespace", "[ 1 , { \"x\" : \"y\" } ]", R"([1,{"x":"y"}])"},
                                           BodyCase{"ExponentBecomesDouble", "1e2", "100.0"},
                                           BodyCase{"NegativeInteger", "-9223372036854775808", "-9223372036854775808"},
                                           BodyCase{"LargeUnsigned", "18446744073709551615", "18446744073709551615"},
                                           BodyCase{"BeyondU64", "18446744073709551616", "1.8446744073709552e+19"},
                                           BodyCase{"Fraction", "0.1", "0.1"},
                                           BodyCase{"String", R"("a\u00e9\n")", "\"a\xC3\xA9\\n\""},
                                           BodyCase{"ControlEscaped", R"("\u0001")", R"("\u0001")"},
                                           BodyCase{"SolidusUnescaped", R"("a\/b")", R"("a/b")"}),
                         [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// nlohmann::json's own reading and writing is the reference: same key order, same last-wins rule, same numbers.
TEST(PollReader, BodyTextAgreesWithAFullParse) {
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

TEST(PollReader, LargeRepliesWithUnknownKeysAndLargeBodiesRead) {
    std::string zeros = "0";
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
