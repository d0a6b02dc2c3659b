/*
 * Checks how a polled job becomes an outgoing request. PreparedJob computes the joined url and the
 * upper-cased method_text from its payload. build_job_request then gives the method, normalised
 * url, body and header list that are actually sent. The helper job fills only id, target, path and
 * method, so tests that need a body or headers set them on the returned payload. is_http_token and
 * is_valid_header_value are checked on their own as the header rules.
 */
#include "bridge/job_request.hpp"
#include "support/job_body_writer.hpp"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

using testing::write_job_body;

// The id is fixed at "j" because no test here reads it.
PreparedJob job(std::string target, std::optional<std::string> path, std::optional<std::string> method = {}) {
    BridgeJobPayload payload;
    payload.id = "j";
    payload.target = std::move(target);
    payload.path = std::move(path);
    payload.method = std::move(method);
    return PreparedJob(std::move(payload));
}

TEST(JobRequest, JoinsTargetAndPath) {
    // With no path, the target's trailing slashes collapse to one, so "//" ends as "/".
    EXPECT_EQ(job("http://localhost:3000//", std::nullopt).url, "http://localhost:3000/");
    // The path's leading slash and the target's trailing slash join into one slash.
    EXPECT_EQ(job("http://localhost:3000/api/", "/users?x=1").url, "http://localhost:3000/api/users?x=1");
    // No slash is inserted: a path without one is appended as it stands, giving "3000users".
    EXPECT_EQ(job("http://localhost:3000", "users").url, "http://localhost:3000users");
}

TEST(JobRequest, MethodTextAndSentMethod) {
    const auto post = job("http://a", "/", "post");
    EXPECT_EQ(post.method_text, "POST");
    EXPECT_EQ(build_job_request(post).method, "POST");
    // method_text keeps the whole upper-cased text. A result that is not a token, such as "GET IT"
    // with its space, is sent as GET.
    const auto spaced = job("http://a", "/", "get it");
    EXPECT_EQ(spaced.method_text, "GET IT");
    EXPECT_EQ(build_job_request(spaced).method, "GET");
    EXPECT_EQ(job("http://a", "/").method_text, "GET");
    // '-' and '~' are token characters, so this custom method is sent upper-cased.
    EXPECT_EQ(build_job_request(job("http://a", "/", "x-custom~")).method, "X-CUSTOM~");
    // The full case mapping: the ligature becomes two letters and so a valid method; it was sent as GET before.
    const auto ligature = job("http://a", "/", "\ufb01");
    EXPECT_EQ(ligature.method_text, "FI");
    EXPECT_EQ(build_job_request(ligature).method, "FI");
    // The mapping turns this into two Greek capitals. They are not token characters, so the
    // request falls back to GET.
    const auto alpha = job("http://a", "/", "\u1fb3");
    EXPECT_EQ(alpha.method_text, "\u0391\u0399");
    EXPECT_EQ(build_job_request(alpha).method, "GET");
}

TEST(JobRequest, SendsTheNormalisedUrl) {
    // The scheme and host are lower-cased, the default port 80 is dropped, "./" and "b/../" are
    // removed, and the space becomes %20.
    EXPECT_EQ(build_job_request(job("HTTP://LOCALHOST:80", "/a/./b/../c d")).url, "http://localhost/a/c%20d");
}

TEST(JobRequest, BodyGetsJsonContentTypeUnlessTheJobSetsOne) {
    auto with_body = job("http://a", "/");
    // The body is the text write_job_body produces, with keys sorted. The request carries that
    // text as it is.
    with_body.payload.body = write_job_body(nlohmann::json{{"b", 1}, {"a", 2}});
    auto request = build_job_request(with_body);
    EXPECT_EQ(request.body, R"({"a":2,"b":1})");
    EXPECT_EQ(request.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));

    // The header name is matched without regard to case. The job's own Content-Type replaces the
    // default one and keeps its spelling.
    with_body.payload.headers = JobHeaders{{"content-TYPE", "text/plain"}};
    request = build_job_request(with_body);
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"content-TYPE", "text/plain"}}));

    // A job without a body gets neither a body nor a default header.
    EXPECT_FALSE(build_job_request(job("http://a", "/")).body);
    EXPECT_TRUE(build_job_request(job("http://a", "/")).headers.empty());
}

TEST(JobRequest, FramingHeadersOfTheJobAreLeftToTheClient) {
    auto framed = job("http://a", "/");
    framed.payload.body = write_job_body(nlohmann::json("x"));
    // Content-Length and Transfer-Encoding are dropped whatever their case. The kept headers come
    // before the added Content-Type.
    framed.payload.headers = JobHeaders{{"Content-Length", "0"}, {"transfer-ENCODING", "chunked"}, {"X-Kept", "1"}};
    const auto request = build_job_request(framed);
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{
                                   {"X-Kept", "1"}, {"Content-Type", "application/json"}}));
}

TEST(HeaderRules, TokensAndValues) {
    EXPECT_TRUE(is_http_token("X-Custom_1!#$%&'*+.^`|~"));
    EXPECT_FALSE(is_http_token(""));
    EXPECT_FALSE(is_http_token("Bad Name"));
    EXPECT_FALSE(is_http_token("a:b"));
    // Tab, space and bytes of 0x80 and above are allowed in values. CR, LF and DEL are not, which
    // keeps a value from starting a new header line.
    EXPECT_TRUE(is_valid_header_value("a\tb \xC3\xA9"));
    EXPECT_FALSE(is_valid_header_value("a\r\nInjected: 1"));
    EXPECT_FALSE(is_valid_header_value("a\x7F"));
}

} // namespace
} // namespace orvane::bridge
