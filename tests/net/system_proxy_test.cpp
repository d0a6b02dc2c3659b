// The proxy that the system's settings give each URL, read through libproxy from the environment, in either case,
// as the bridge and the updater ask for it: their own service over https and the local services over http.
#include "net/system_proxy.hpp"
#include "support/scoped_env.hpp"

#include <gtest/gtest.h>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace orvane::net {
namespace {

constexpr const char* proxy_variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
constexpr const char* proxy = "http://proxy.test:3128";
constexpr const char* service_url = "https://api.orvane.test/api/bridge";
constexpr const char* local_url = "http://127.0.0.1:8080/x?y=1";

struct ProxyCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
    bool service_through_proxy;
    bool local_through_proxy;
};

void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemProxySettings : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(SystemProxySettings, NameTheProxyOfEachUrl) {
    // Every variable the case leaves out is unset, so the settings of the machine that runs the test play no part.
    std::list<test_support::ScopedEnv> environment;
    for (const std::string name : proxy_variables) {
        const char* value = nullptr;
        for (const auto& [set, to] : GetParam().environment) {
            value = name == set ? to : value;
        }
        environment.emplace_back(name, value);
    }
    SystemProxy system;
    EXPECT_EQ(system.for_url(service_url), GetParam().service_through_proxy ? proxy : "");
    EXPECT_EQ(system.for_url(local_url), GetParam().local_through_proxy ? proxy : "");
}

INSTANTIATE_TEST_SUITE_P(
    Environment, SystemProxySettings,
    ::testing::Values(ProxyCase{"NoneSet", {}, false, false},
                      ProxyCase{"LowerCase", {{"https_proxy", proxy}, {"http_proxy", proxy}}, true, true},
                      ProxyCase{"HttpProxyServesHttpsToo", {{"http_proxy", proxy}}, true, true},
                      ProxyCase{"UpperCase", {{"HTTPS_PROXY", proxy}, {"HTTP_PROXY", proxy}}, true, true},
                      ProxyCase{"LocalServiceExempt",
                                {{"https_proxy", proxy}, {"http_proxy", proxy}, {"no_proxy", "127.0.0.1"}},
                                true,
                                false},
                      ProxyCase{"ServiceExemptInUpperCase",
                                {{"HTTPS_PROXY", proxy}, {"HTTP_PROXY", proxy}, {"NO_PROXY", "api.orvane.test"}},
                                false,
                                true}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

TEST(ChooseProxy, TakesTheFirstEntryLibcurlCanUse) {
    const struct {
        std::vector<const char*> proxies;
        std::string chosen;
    } cases[] = {
        {{nullptr}, ""},
        {{"direct://", nullptr}, ""},
        {{"http://p:1", nullptr}, "http://p:1"},
        {{"socks5://s:1080", "http://p:1", nullptr}, "socks5://s:1080"},
        // A PAC script's answer or a scheme libcurl does not know is passed over for the next entry.
        {{"pac+http://wpad/wpad.dat", "ftp://p:21", "https://p:443", nullptr}, "https://p:443"},
        {{"wpad://", "direct://", "http://p:1", nullptr}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_proxy(c.proxies.data()), c.chosen) << (c.proxies[0] ? c.proxies[0] : "(empty)");
    }
    EXPECT_EQ(choose_proxy(nullptr), "");
}

} // namespace
} // namespace orvane::net
