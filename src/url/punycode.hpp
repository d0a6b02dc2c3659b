#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::url::detail {

// RFC 3492 Punycode without the "xn--" prefix; nullopt on malformed input or overflow.
std::optional<std::string> punycode_encode(std::u32string_view input);
std::optional<std::u32string> punycode_decode(std::string_view input);

} // namespace orvane::url::detail
