#pragma once

#include <string>
#include <string_view>

namespace orvane::url {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component, FormUrlencoded };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Encodes every byte of `utf8` in `set` (and every non-ASCII byte) as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view utf8, EncodeSet set, bool space_as_plus = false);
void percent_encode_append(std::string& out, std::string_view utf8, EncodeSet set, bool space_as_plus = false);

// Decodes "%" followed by two hex digits into that byte; everything else is copied as is.
std::string percent_decode(std::string_view input);

} // namespace orvane::url
