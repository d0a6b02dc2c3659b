#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvane::net {

// The system's proxy settings for one URL, through libproxy: the environment (http_proxy, https_proxy, no_proxy in
// either case) and the desktop's own configuration, PAC files included.
class SystemProxy {
public:
    SystemProxy();
    SystemProxy(const SystemProxy&) = delete;
    SystemProxy& operator=(const SystemProxy&) = delete;
    ~SystemProxy();

    // The proxy for libcurl's CURLOPT_PROXY: "" for a direct connection.
    std::string for_url(std::string_view url);

private:
    struct Factory;
    std::unique_ptr<Factory> factory_;
};

// The first proxy of libproxy's list that libcurl can use; "" when that is a direct connection or none fits.
std::string choose_proxy(const char* const* proxies);

} // namespace orvane::net
