#pragma once

#include <string>
#include <vector>

namespace orvane::url::bench {

// A few thousand URLs of the kinds the program handles: console routes, local bridge targets on loopback and private
// addresses, IPv6 literals and internationalised host names.
std::vector<std::string> make_corpus();

} // namespace orvane::url::bench
