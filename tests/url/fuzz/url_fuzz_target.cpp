// Parse, serialize, parse again: the second parse must give back the same URL. The same holds for a parse against
// a base and for the form encoding. Any mismatch aborts so that the fuzzer keeps the input.

#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check_round_trip(const orvane::url::Url& url) {
    const std::string href = url.href();
    auto again = orvane::url::parse(href);
    if (!again || again->href() != href) {
        std::fprintf(stderr, "href does not parse back to itself: %s\n", href.c_str());
        std::abort();
    }
}

const orvane::url::Url& fixed_base() {
    static const orvane::url::Url base = *orvane::url::parse("https://user:pw@example.test:8443/a/b/c?q=1#f");
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto url = orvane::url::parse(input)) {
        check_round_trip(*url);
    }
    if (auto url = orvane::url::parse(input, &fixed_base())) {
        check_round_trip(*url);
    }
    const auto pairs = orvane::url::form_urlencoded_parse(input);
    if (orvane::url::form_urlencoded_parse(orvane::url::form_urlencoded_serialize(pairs)) != pairs) {
        std::fprintf(stderr, "form encoding does not round-trip\n");
        std::abort();
    }
    return 0;
}
