#pragma once

#include <string_view>

namespace orvane::shell {

// "*" stands for any run of characters (the empty one included); every other character stands for itself.
bool glob_match(std::string_view pattern, std::string_view text);

} // namespace orvane::shell
