#pragma once

#include <string>
#include <vector>

namespace orvane::url::bench {

// Each runner parses every URL of the corpus and serializes it again; the result is how many parsed, so that the
// work cannot be optimised away and the parsers can be compared on what they accept.
std::size_t run_orvane(const std::vector<std::string>& corpus);
std::size_t run_curl(const std::vector<std::string>& corpus);
std::size_t run_qurl(const std::vector<std::string>& corpus);

} // namespace orvane::url::bench
