#pragma once

#include "framework/detail/service_call.hpp"

namespace orvane::framework::detail {

// "plugin:opener|open_url|reveal_item_in_dir"; false: not an opener command.
bool run_opener_command(const ServiceCall& call);

} // namespace orvane::framework::detail
