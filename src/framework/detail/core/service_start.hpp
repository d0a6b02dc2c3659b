#pragma once

#include <expected>
#include <functional>
#include <string>

namespace orvane::framework::detail {

class Runtime;

// A service the program registered: the name its rows need, and how it sets up its own state on the runtime.
// The start answers false when another copy of the program runs and has taken over (the process exits 0).
struct ServiceStart {
    std::string name;
    std::function<std::expected<bool, std::string>(Runtime&)> start;
};

} // namespace orvane::framework::detail
