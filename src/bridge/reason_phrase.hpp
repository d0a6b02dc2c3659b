#pragma once

#include <cstdint>
#include <string_view>

namespace orvane::bridge {

// Phrase of the HTTP status code registry, or "<unknown status code>".
std::string_view reason_phrase(std::uint16_t status);

} // namespace orvane::bridge
