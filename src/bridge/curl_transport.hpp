#pragma once

#include "bridge/http_transport.hpp"
#include "net/system_proxy.hpp"

#include <chrono>
#include <expected>
#include <memory>

namespace orvane::bridge {

struct CurlSettings {
    // Whole request, from its start to the end of its response body.
    std::chrono::milliseconds timeout{20000};
};

// libcurl client: HTTP/1.1 only, no redirects, TLS 1.2 or newer against the system's roots, the proxy of the
// system's settings (environment and desktop, through libproxy) for every URL alike, Accept "*/*" by default, no user
// agent, no compression, connections reused for its whole life.
class CurlTransport final : public HttpTransport {
public:
    static std::expected<std::unique_ptr<CurlTransport>, std::string> create(CurlSettings settings = {});
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    ~CurlTransport() override;

    HttpOutcome send(const HttpRequest& request, const BodyPolicy& policy, std::stop_token stop) override;

private:
    CurlTransport(void* multi, void* easy, CurlSettings settings);

    void* multi_;
    void* easy_;
    CurlSettings settings_;
    net::SystemProxy proxy_;
};

} // namespace orvane::bridge
