#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::url {

// Splits on "&", then on the first "="; "+" reads as a space; invalid UTF-8 becomes U+FFFD.
std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view input);

std::string form_urlencoded_serialize(const std::vector<std::pair<std::string, std::string>>& pairs);

// A space becomes "+"; every byte outside *-._ and ASCII alphanumerics becomes "%" and two upper-case hex digits.
std::string form_urlencoded_byte_serialize(std::string_view bytes);

} // namespace orvane::url
