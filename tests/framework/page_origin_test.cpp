/*
 * Checks is_local_page_url, which classifies a URL as the program's own page in a build with or
 * without the development server. The app scheme with its own host counts in both, in any case.
 * Plain http to localhost or orvane.localhost, on any port and with user info, counts only with
 * the development server. Secure, loopback-address, subdomain, lookalike and other-scheme URLs
 * never count. A second test checks that is_web_page_url accepts only http and https with a host.
 */
#include "framework/page_origin.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* url;
    bool local;     // in a build without the development server
    bool local_dev; // in a build that shows the front end from its development server
};

class PageOrigin : public ::testing::TestWithParam<Case> {};

TEST_P(PageOrigin, Classified) {
    // Each URL is checked under both builds, so a case shows both answers side by side.
    EXPECT_EQ(orvane::framework::is_local_page_url(GetParam().url, false), GetParam().local);
    EXPECT_EQ(orvane::framework::is_local_page_url(GetParam().url, true), GetParam().local_dev);
}

// In user_info_trick, localhost is only the user name and the host is evil.test. In
// http_localhost_user_info, the host really is localhost.
INSTANTIATE_TEST_SUITE_P(
    Urls, PageOrigin,
    ::testing::Values(Case{"app_scheme", "orvane-app://orvane.localhost/index.html#/bridge", true, true},
                      Case{"app_scheme_upper", "ORVANE-APP://ORVANE.LOCALHOST/", true, true},
                      // Only the app host is served; another host of the scheme is nobody's page.
                      Case{"app_scheme_other_host", "orvane-app://elsewhere/index.html", false, false},
                      Case{"app_scheme_no_host", "orvane-app:index.html", false, false},
                      // A loopback web server is any local program's, unless this build uses the development server.
                      Case{"http_localhost_any_port", "http://localhost:1420/", false, true},
                      Case{"http_localhost_other_port", "http://localhost:8765/x.html", false, true},
                      Case{"http_local_host_name", "http://orvane.localhost:8765/", false, true},
                      Case{"http_localhost_user_info", "http://u:p@localhost/", false, true},
                      Case{"https_local_host_name", "https://orvane.localhost/", false, false},
                      Case{"https_localhost", "https://localhost/", false, false},
                      Case{"loopback_address", "http://127.0.0.1/", false, false},
                      Case{"localhost_subdomain", "http://evil.localhost/", false, false},
                      Case{"console", "https://console.orvane.test/orvane/workspace?app=desktop", false, false},
                      Case{"lookalike_host", "http://localhost.evil.test/", false, false},
                      Case{"user_info_trick", "http://localhost@evil.test/", false, false},
                      Case{"qt_resource", "qrc:/qtwebchannel/qwebchannel.js", false, false},
                      Case{"data_url", "data:text/html,hi", false, false}, Case{"empty", "", false, false},
                      Case{"relative", "/index.html", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebPageUrl, OnlyHttpAndHttpsWithAHost) {
    for (const char* web :
         {"https://console.orvane.test/orvane/home", "http://localhost:8765/", "HTTPS://Example.test"}) {
        EXPECT_TRUE(orvane::framework::is_web_page_url(QUrl(QString::fromUtf8(web)))) << web;
    }
    for (const char* other :
         {"orvane-app://orvane.localhost/index.html#/bridge", "qrc:/qtwebchannel/qwebchannel.js", "about:blank",
          "data:text/html,x", "file:///etc/passwd", "javascript:alert(1)", "blob:https://console.orvane.test/1",
          "chrome://gpu", "view-source:https://console.orvane.test/", "orvane://open?tab=mail", "ssh://host", "",
          "https:///nohost"}) {
        EXPECT_FALSE(orvane::framework::is_web_page_url(QUrl(QString::fromUtf8(other)))) << other;
    }
}

} // namespace
