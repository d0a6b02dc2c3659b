/*
 * Checks compose_content_policy and inject_content_policy. compose_content_policy adds script
 * hashes to a Content-Security-Policy string. When the policy has no script-src, one is built from
 * default-src's sources plus the hashes and added at the end. An existing script-src is extended
 * instead, and its name is written in lowercase. inject_content_policy puts the policy into the
 * document as a meta element, first inside the head. It creates a head when there is none.
 */
#include "framework/content_policy.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fw = orvane::framework;

namespace {

// One hash source, written with the single quotes it keeps inside a policy.
const std::vector<std::string> kHash{"'sha256-AAAA'"};

// default-src 'self' gives script-src 'self' plus the hash, added after the last directive; the
// other directives come out unchanged.
TEST(ContentPolicy, ScriptHashGoesIntoAScriptSrcMadeFromDefaultSrc) {
    EXPECT_EQ(
        fw::compose_content_policy("default-src 'self'; connect-src 'self' https://api.x; object-src 'none'", kHash),
        "default-src 'self'; connect-src 'self' https://api.x; object-src 'none'; script-src 'self' 'sha256-AAAA'");
}

// The directive name matches in any case and comes out lowercase, and the missing space after the
// semicolon becomes "; ".
TEST(ContentPolicy, ExistingScriptSrcIsExtended) {
    EXPECT_EQ(fw::compose_content_policy("Script-Src 'self';default-src 'none'", kHash),
              "script-src 'self' 'sha256-AAAA'; default-src 'none'");
}

// With no hashes the output equals the input byte for byte, and an empty policy stays empty.
TEST(ContentPolicy, WithoutHashesThePolicyStaysAsWritten) {
    EXPECT_EQ(fw::compose_content_policy("default-src 'self'; img-src 'self' data: https:", {}),
              "default-src 'self'; img-src 'self' data: https:");
    EXPECT_EQ(fw::compose_content_policy("", {}), "");
}

// name becomes the test's suffix; html is the input and expected the exact output.
struct InjectCase {
    const char* name;
    const char* html;
    const char* expected;
};

class Inject : public ::testing::TestWithParam<InjectCase> {};

TEST_P(Inject, PolicyIsTheFirstElementOfTheHead) {
    EXPECT_EQ(fw::inject_content_policy(GetParam().html, "default-src 'self'"), GetParam().expected);
}

// The cases show that head matches in any case and with attributes, and that a header element is
// not taken for it. Without a head, one is made right after the html start tag, or at the very
// front of a bare fragment.
INSTANTIATE_TEST_SUITE_P(
    Documents, Inject,
    ::testing::Values(
        InjectCase{"plain_head", "<html><head><title>t</title></head></html>",
                   "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                   "'self'\"><title>t</title></head></html>"},
        InjectCase{"head_with_attributes_and_capitals", "<HTML><HEAD data-x=\"1\"><script src=a.js></script></HEAD>",
                   "<HTML><HEAD data-x=\"1\"><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                   "'self'\"><script src=a.js></script></HEAD>"},
        InjectCase{"header_element_is_not_head", "<html><header></header><head></head>",
                   "<html><header></header><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                   "'self'\"></head>"},
        InjectCase{"no_head", "<html lang=\"en\"><body></body></html>",
                   "<html lang=\"en\"><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                   "'self'\"></head><body></body></html>"},
        InjectCase{
            "bare_fragment", "<p>x</p>",
            "<head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\"></head><p>x</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Quote, less-than, greater-than and ampersand become entities, so the policy cannot end the
// content attribute or open a tag.
TEST(ContentPolicy, AttributeValueIsEscaped) {
    const auto html = fw::inject_content_policy("<head></head>", "a \"b\" <c> & d");
    EXPECT_EQ(
        html,
        "<head><meta http-equiv=\"Content-Security-Policy\" content=\"a &quot;b&quot; &lt;c&gt; &amp; d\"></head>");
}

} // namespace
