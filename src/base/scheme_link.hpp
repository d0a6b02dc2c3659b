#pragma once

#include "base/ascii.hpp"

#include <string_view>

namespace orvane::base {

// Whether a program argument is a link of `scheme`: the scheme, in any letter case as URL schemes compare, then
// "://". Nothing is trimmed, and what follows is not looked at: the link is routed, or dropped, where it is read.
constexpr bool is_link_of(std::string_view text, std::string_view scheme) {
    return ascii_istarts_with(text, scheme) && text.substr(scheme.size()).starts_with("://");
}

} // namespace orvane::base
