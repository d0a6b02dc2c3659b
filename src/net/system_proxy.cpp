/*
 * Picks a proxy for libcurl from libproxy. Each SystemProxy owns one libproxy factory; for_url
 * asks it for the URL's ordered proxy list, lets choose_proxy pick an entry, then frees the list.
 */
#include "net/system_proxy.hpp"

#include <array>
#include <proxy.h>

namespace orvane::net {

// px_proxy_factory_new may give null; the destructor then frees nothing.
struct SystemProxy::Factory {
    pxProxyFactory* handle = px_proxy_factory_new();
    ~Factory() {
        if (handle != nullptr) {
            px_proxy_factory_free(handle);
        }
    }
};

SystemProxy::SystemProxy() : factory_(std::make_unique<Factory>()) {}

SystemProxy::~SystemProxy() = default;

std::string SystemProxy::for_url(std::string_view url) {
    // Without a factory, every URL goes direct.
    if (factory_->handle == nullptr) {
        return {};
    }
    const std::string text(url);
    char** proxies = px_proxy_factory_get_proxies(factory_->handle, text.c_str());
    std::string chosen = choose_proxy(proxies);
    px_proxy_factory_free_proxies(proxies);
    return chosen;
}

std::string choose_proxy(const char* const* proxies) {
    static constexpr std::array<std::string_view, 6> usable{"http://",    "https://",  "socks4://",
                                                            "socks4a://", "socks5://", "socks5h://"};
    for (auto entry = proxies; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view proxy(*entry);
        if (proxy.starts_with("direct://")) {
            return {};
        }
        for (const auto scheme : usable) {
            if (proxy.starts_with(scheme)) {
                return std::string(proxy);
            }
        }
    }
    return {};
}

} // namespace orvane::net
