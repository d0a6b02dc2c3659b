#pragma once

#include "framework/detail/core/service_start.hpp"
#include "framework/plugins.hpp"

#include <utility>

namespace orvane::framework {

// Inside the framework, a plugin's start is its service's start on the runtime (false: another copy runs and has
// taken over).
struct Plugin::Start {
    std::function<std::expected<bool, std::string>(detail::Runtime&)> run;
};

namespace detail {

inline Plugin make_plugin(std::string name, std::function<std::expected<bool, std::string>(Runtime&)> run) {
    return Plugin{std::move(name), std::make_shared<const Plugin::Start>(Plugin::Start{std::move(run)})};
}

} // namespace detail

} // namespace orvane::framework
