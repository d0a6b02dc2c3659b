#include "framework/page_origin.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* url;
    bool local;
};

class PageOrigin : public ::testing::TestWithParam<Case> {};

TEST_P(PageOrigin, Classified) {
    EXPECT_EQ(orvane::framework::is_local_page_url(GetParam().url), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(Urls, PageOrigin,
                         ::testing::Values(Case{"app_scheme", "orvane-app://orvane.localhost/index.html#/bridge", true},
                                           Case{"app_scheme_other_host", "orvane-app://elsewhere/index.html", true},
                                           Case{"app_scheme_upper", "ORVANE-APP://ORVANE.LOCALHOST/", true},
                                           Case{"http_localhost_any_port", "http://localhost:1420/", true},
                                           Case{"http_local_host_name", "http://orvane.localhost/index.html", true},
                                           Case{"https_local_host_name", "https://orvane.localhost/", true},
                                           Case{"https_localhost", "https://localhost/", false},
                                           Case{"loopback_address", "http://127.0.0.1/", false},
                                           Case{"console", "https://console.orvane.test/orvane/workspace?app=desktop",
                                                false},
                                           Case{"lookalike_host", "http://localhost.evil.test/", false},
                                           Case{"user_info_trick", "http://localhost@evil.test/", false},
                                           Case{"data_url", "data:text/html,hi", false}, Case{"empty", "", false},
                                           Case{"relative", "/index.html", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
