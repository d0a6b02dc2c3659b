#pragma once

#include <nlohmann/json.hpp>

namespace orvane::framework {

// Ordered: objects keep the key order they were built in, as pages see it.
using Json = nlohmann::ordered_json;

} // namespace orvane::framework
