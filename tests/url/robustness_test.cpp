/*
 * Feeds huge, deeply nested and every-byte inputs to the parser and checks only stability. A
 * failure must carry an error text, and a success must serialize to an href that parses back to
 * the same href.
 */
#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::url::parse;

// 2^20 = 1,048,576 bytes.
constexpr std::size_t one_megabyte = 1 << 20;

// Whatever parses must serialize to a text that parses back to the same URL.
void expect_stable(std::string_view input, const orvane::url::Url* base = nullptr) {
    auto url = parse(input, base);
    if (!url) {
        EXPECT_FALSE(url.error().empty());
        return;
    }
    auto again = parse(url->href());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->href(), url->href());
}

TEST(Robustness, OneMegabyteInputs) {
    // Each input puts one repeated character, a megabyte long, into a different component. These
    // include all '%', all '@', all ':' inside brackets and a megabyte of port digits.
    const std::string a(one_megabyte, 'a');
    for (const std::string& input :
         {"http://h/" + a, "http://" + a + "/", "http://" + a + "@h/", "http://h/?" + a, "x:" + a, a,
          "http://h/" + std::string(one_megabyte, '%'), "http://" + std::string(one_megabyte, '@') + "h/",
          "http://[" + std::string(one_megabyte, ':') + "]/", "http://h:" + std::string(one_megabyte, '9') + "/",
          "http://" + std::string(one_megabyte / 2, '1') + "/", std::string(one_megabyte, '/'),
          "http://h/" + std::string(one_megabyte, '\xFF')}) {
        expect_stable(input);
    }
    std::string dotted;
    for (std::size_t i = 0; i < one_megabyte / 2; ++i) {
        // Half a megabyte of "1." gives a one-megabyte host of numeric labels ending in a dot.
        dotted += "1.";
    }
    expect_stable("http://" + dotted + "/");
    std::string idn;
    for (std::size_t i = 0; i < one_megabyte / 2; ++i) {
        idn += "\xC3\xA9";
    }
    expect_stable("http://" + idn + "/");
    // 20000 two-byte sequences on each side of a dot, which makes 40000 bytes per label.
    expect_stable("http://" + idn.substr(0, 20000) + "." + idn.substr(0, 20000) + "/");
    EXPECT_EQ(orvane::url::form_urlencoded_parse(std::string(one_megabyte, '&')).size(), 0u);
}

TEST(Robustness, DeepDotSegments) {
    std::string up;
    std::string down_up;
    // With 200000 repeats, "../" cannot climb above the root and each "a/../" cancels itself, so
    // both paths leave just x.
    for (int i = 0; i < 200000; ++i) {
        up += "../";
        down_up += "a/../";
    }
    auto url = parse("http://h/" + up + "x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "http://h/x");
    url = parse("http://h/" + down_up + "x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "http://h/x");
    auto base = parse("file:///C:/a/b");
    ASSERT_TRUE(base);
    url = parse(up + "y", &*base);
    ASSERT_TRUE(url);
    // '..' stops at the drive letter of a file base.
    EXPECT_EQ(url->href(), "file:///C:/y");
}

TEST(Robustness, EveryByteValueInEveryComponent) {
    auto base = parse("http://user@base.example/a/b?q#f");
    ASSERT_TRUE(base);
    for (int b = 0; b < 256; ++b) {
        const std::string c(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        // 256 byte values times 18 templates, each parsed with and without a base.
        for (const std::string& input :
             {c, c + "://h/", "a" + c + "b:x", "http://" + c + "/", "http://a" + c + "b/", "http://u" + c + "@h/",
              "http://h:8" + c + "/", "http://h/" + c, "http://h/?" + c, "http://h/#" + c, "x://a" + c + "b/",
              "x:/" + c, "x:" + c, "file://" + c + "/", "file:///" + c + ":/", "http://[::" + c + "]/",
              "http://%" + c + "/", "http://1.2.3." + c + "/"}) {
            expect_stable(input);
            expect_stable(input, &*base);
        }
    }
}

} // namespace
