#pragma once

#include <string>
#include <vector>

namespace orvane::url::bench {

struct Category {
    const char* name;
    std::vector<std::string> urls;
};

// A few thousand URLs of the kinds the program handles: console routes, local bridge targets on loopback and private
// addresses, IPv6 literals and internationalised host names, one category each.
std::vector<Category> make_corpus();

} // namespace orvane::url::bench
