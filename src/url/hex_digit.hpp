#pragma once

namespace orvane::url {

// The value of an ASCII hex digit of either case, or -1 for any other character.
int hex_value(char c);

} // namespace orvane::url
