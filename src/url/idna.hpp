#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvane::url {

// UTS #46 ToASCII with the URL standard's settings, followed by its forbidden domain code point check.
// `domain` is UTF-8 and already percent-decoded.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

} // namespace orvane::url
