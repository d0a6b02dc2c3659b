#pragma once

#include <nlohmann/json.hpp>

namespace orvane::framework {

using Json = nlohmann::json;

} // namespace orvane::framework
