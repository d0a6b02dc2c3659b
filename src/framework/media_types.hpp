#pragma once

#include <string_view>

namespace orvane::framework {

// The media type an embedded file is served with, chosen by its extension.
std::string_view media_type_for(std::string_view path);

} // namespace orvane::framework
