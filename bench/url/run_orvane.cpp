/*
 * Counts the corpus URLs that orvane's parser accepts and whose serialized href is non-empty.
 */
#include "runners.hpp"
#include "url/url.hpp"

namespace orvane::url::bench {

std::size_t run_orvane(const std::vector<std::string>& corpus) {
    std::size_t parsed = 0;
    for (const auto& text : corpus) {
        if (auto url = parse(text)) {
            parsed += url->href().empty() ? 0 : 1;
        }
    }
    return parsed;
}

} // namespace orvane::url::bench
