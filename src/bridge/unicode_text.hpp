#pragma once

#include "base/utf8_text.hpp"
#include "base/white_space.hpp"

#include <string>
#include <string_view>

namespace orvane::bridge {

using base::decode_utf8_lossy;
using base::trim_white_space;

// Upper-cases by the full Unicode case mapping ("ﬁ" gives "FI"); invalid bytes are kept as they are.
std::string to_upper_full(std::string_view text);

} // namespace orvane::bridge
