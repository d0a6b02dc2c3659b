/*
 * Builds a deterministic corpus of 3,200 URLs in four named categories: 1,200 console routes and
 * deep links, 1,200 local targets, 400 IPv6 literals and 400 internationalised hosts. A fixed-seed
 * mt19937 drives every random part, so every run and every parser sees the same strings. Within a
 * category, the loop index modulo the number of shapes rotates through the URL shapes, so each
 * shape appears equally often (300, 200, 100 and 50 times respectively).
 */
#include "corpus.hpp"

#include <array>
#include <random>
#include <string_view>

namespace orvane::url::bench {

namespace {

// Tab names, used as query values in the console-route shape.
constexpr std::array<std::string_view, 6> tabs{"files", "activity", "members", "settings", "search", "ask"};
// Cycled as i % 8, so each host appears 50 times; one is already in xn-- form and one is
// upper-case ASCII.
constexpr std::array<std::string_view, 8> idn_hosts{"m\xC3\xBCnchen.example",
                                                    "b\xC3\xBC"
                                                    "cher.test",
                                                    "\xE2\x98\x83.example",
                                                    "xn--mnchen-3ya.example",
                                                    "\xE6\x97\xA5\xE6\x9C\xAC.jp",
                                                    "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.test",
                                                    "caf\xC3\xA9.local",
                                                    "STRASSE.example"};

// Lower-case hex with no leading zeros, built from the low nibble upward; the do loop still emits
// "0" for zero. Example: 0x2f inserts 'f', then '2' before it, giving "2f".
std::string hex(unsigned v) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return out;
}

} // namespace

std::vector<Category> make_corpus() {
    // Fixed seed: the same corpus on every run.
    std::mt19937 rng(20261213);
    // Uniform-ish value in [0, n).
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::vector<Category> categories;
    categories.push_back({"console routes and deep links", {}});
    // The pointer is taken again after every push_back onto categories, because a reallocation
    // would leave it dangling.
    std::vector<std::string>* corpus = &categories.back().urls;
    for (unsigned i = 0; i < 1200; ++i) {
        // Workspace number in [1000, 90999].
        const unsigned ws = pick(90000) + 1000;
        switch (i % 4) {
        case 0:
            corpus->push_back("https://console.orvane.test/workspace/" + std::to_string(ws) + "/threads/" +
                              std::to_string(pick(100000)) + "?tab=" + std::string(tabs[pick(tabs.size())]) + "#m" +
                              std::to_string(pick(500)));
            break;
        case 1:
            // Mixed-case host, a percent escape and ./.. segments, so a normalising parser must
            // lower-case the host and resolve the path.
            corpus->push_back("https://Console.Orvane.TEST/w/" + std::to_string(ws) +
                              "/docs/./a%20b/../notes?q=" + "hello+world&sort=desc");
            break;
        case 2:
            corpus->push_back("orvane://deep-link/thread/" + std::to_string(ws) + "?source=tray");
            break;
        default:
            // Each rng() value is 32 bits, so each hex part has up to eight digits.
            corpus->push_back("https://console.orvane.test/auth/callback?code=" + hex(rng()) + hex(rng()) +
                              "&state=" + hex(rng()));
            break;
        }
    }
    categories.push_back({"local targets", {}});
    corpus = &categories.back().urls;
    for (unsigned i = 0; i < 1200; ++i) {
        // Port in [3000, 8999].
        const std::string port = std::to_string(3000 + pick(6000));
        const std::string item = std::to_string(pick(100000));
        switch (i % 6) {
        case 0:
            corpus->push_back("http://localhost:" + port + "/api/v1/items/" + item);
            break;
        case 1:
            corpus->push_back("http://127.0.0.1:" + port + "/api/items?id=" + item + "&fields=name,size");
            break;
        case 2:
            corpus->push_back("http://192.168." + std::to_string(pick(256)) + "." + std::to_string(pick(256)) + ":" +
                              port + "/v1/chat/completions");
            break;
        case 3:
            // The same fixed string each time: 200 identical entries.
            corpus->push_back("HTTP://LOCALHOST:80/api/../health");
            break;
        case 4:
            corpus->push_back("http://10.0." + std::to_string(pick(256)) + "." + std::to_string(pick(256)) +
                              "/ollama/api/generate");
            break;
        default:
            corpus->push_back("http://user@localhost:" + port + "/a/b/c/../../d");
            break;
        }
    }
    categories.push_back({"IPv6 literals", {}});
    corpus = &categories.back().urls;
    for (unsigned i = 0; i < 400; ++i) {
        switch (i % 4) {
        case 0:
            corpus->push_back("http://[::1]:" + std::to_string(3000 + pick(6000)) + "/api/items");
            break;
        case 1:
            // Each group comes from a 16-bit value, giving one to four hex digits.
            corpus->push_back("http://[fe80::" + hex(pick(0x10000)) + ":" + hex(pick(0x10000)) + "]/status");
            break;
        case 2:
            // Upper-case hex and a :: run, which a serializer may rewrite.
            corpus->push_back("https://[2001:DB8:0:0:" + hex(pick(0x10000)) + "::1]:8443/x?y=z");
            break;
        default:
            // An IPv4-mapped address, whose last octet is in [0, 255].
            corpus->push_back("http://[::ffff:192.168.1." + std::to_string(pick(256)) + "]/");
            break;
        }
    }
    categories.push_back({"IDNA hosts", {}});
    corpus = &categories.back().urls;
    for (unsigned i = 0; i < 400; ++i) {
        corpus->push_back("https://" + std::string(idn_hosts[i % idn_hosts.size()]) + "/pfad/" +
                          std::to_string(pick(1000)) + "?q=%C3%A9t%C3%A9");
    }
    return categories;
}

} // namespace orvane::url::bench
