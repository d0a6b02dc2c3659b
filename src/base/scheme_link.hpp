#pragma once

#include <string_view>

namespace orvane::base {

// Whether a program argument is a link of `scheme`: it begins with exactly the scheme, as the program writes it, and
// "://". The comparison keeps letter case on purpose: desktops hand the registered scheme over as written, and a
// second start passes on "ORVANE://..." as an ordinary argument, not as a link. Nothing is trimmed, and what follows
// is not looked at: the link is routed, or dropped, where it is read.
constexpr bool is_link_of(std::string_view text, std::string_view scheme) {
    return text.starts_with(scheme) && text.substr(scheme.size()).starts_with("://");
}

} // namespace orvane::base
