#pragma once

#include "base/white_space.hpp"

#include <cstddef>
#include <string_view>

namespace orvane::shell {

using base::trim_white_space;

// The first `max_chars` Unicode scalar values of UTF-8 text (a byte that starts no valid sequence counts as one).
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

} // namespace orvane::shell
