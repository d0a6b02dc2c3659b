/*
 * Runs the bridge against a recording tunnel proxy under six settings of the proxy environment
 * variables. For each setting, it checks which connections went through the proxy. Reaching the
 * service shows up as a CONNECT to the service host on port 443. Reaching the local service shows
 * up as a GET with the absolute URL. BridgeFixture supplies the fake service and start. The proxy
 * answers such GETs itself with proxy_answer, so the job's result body also shows which path was
 * taken.
 */
#include "support/bridge_fixture.hpp"
#include "support/tunnel_proxy.hpp"

#include <algorithm>
#include <cstdlib>

namespace orvane::bridge::testing {
namespace {

// Both spellings of each variable are cleared before and after every case, so values from the
// environment or from an earlier case cannot leak in.
constexpr const char* proxy_variables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "no_proxy",   "NO_PROXY"};

struct ProxyCase {
    std::string name;
    // "PROXY" stands for the recording proxy's URL.
    std::vector<std::pair<std::string, std::string>> environment;
    bool service_through_proxy;
    bool local_through_proxy;
};

void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemProxySettings : public BridgeFixture, public ::testing::WithParamInterface<ProxyCase> {
protected:
    // The fixture is torn down first, so the bridge is stopped before the variables go away.
    void TearDown() override {
        BridgeFixture::TearDown();
        for (const char* name : proxy_variables) {
            unsetenv(name);
        }
    }
};

TEST_P(SystemProxySettings, ReachTheServiceAndTheLocalServicesAlike) {
    RawHttpServer proxy(tunnel_proxy());
    RawHttpServer local(RawHttpServer::reply(200, "OK", "answered by the local service"));
    for (const char* name : proxy_variables) {
        unsetenv(name);
    }
    // The pair is copied so that the "PROXY" marker can be replaced with the proxy's real URL.
    for (auto [name, value] : GetParam().environment) {
        if (value == "PROXY") {
            value = proxy.url();
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    service->queue_job(job("j", local.url(), {{"path", "/x?y=1"}}));
    // The local service's URL is passed to start along with the job queued for it.
    ASSERT_TRUE(start({local.url()}));
    ASSERT_TRUE(service->wait_for_completes(1));

    std::vector<std::string> lines;
    for (const auto& request : proxy.requests()) {
        lines.push_back(request_line(request));
    }
    const auto passed = [&](const std::string& line) { return std::ranges::count(lines, line) > 0; };
    // A CONNECT to the service host on port 443 is how the HTTPS traffic to the service passes
    // through the proxy.
    EXPECT_EQ(passed("CONNECT " ORVANE_SERVICE_HOST ":443 HTTP/1.1"), GetParam().service_through_proxy);
    // A plain HTTP request through the proxy carries the absolute URL in its request line.
    EXPECT_EQ(passed("GET " + local.url() + "/x?y=1 HTTP/1.1"), GetParam().local_through_proxy);
    const auto result = service->completes()[0].json;
    EXPECT_EQ(result["resultStatus"], 200);
    // Through the proxy, the job's result is the proxy's own answer. Otherwise it is the local
    // service's answer.
    EXPECT_EQ(result["resultBody"], GetParam().local_through_proxy ? proxy_answer : "answered by the local service");
}

// http_proxy alone also carries the HTTPS traffic. An entry in no_proxy, in either case, exempts
// only the host it names.
INSTANTIATE_TEST_SUITE_P(
    Daemon, SystemProxySettings,
    ::testing::Values(ProxyCase{"NoneSet", {}, false, false},
                      ProxyCase{"LowerCase", {{"https_proxy", "PROXY"}, {"http_proxy", "PROXY"}}, true, true},
                      ProxyCase{"HttpProxyServesHttpsToo", {{"http_proxy", "PROXY"}}, true, true},
                      ProxyCase{"UpperCase", {{"HTTPS_PROXY", "PROXY"}, {"HTTP_PROXY", "PROXY"}}, true, true},
                      ProxyCase{"LocalServiceExempt",
                                {{"https_proxy", "PROXY"}, {"http_proxy", "PROXY"}, {"no_proxy", "127.0.0.1"}},
                                true,
                                false},
                      ProxyCase{"ServiceExemptInUpperCase",
                                {{"HTTPS_PROXY", "PROXY"}, {"HTTP_PROXY", "PROXY"}, {"NO_PROXY", ORVANE_SERVICE_HOST}},
                                false,
                                true}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

} // namespace
} // namespace orvane::bridge::testing
