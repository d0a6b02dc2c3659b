#pragma once

#include "framework/detail/service_call.hpp"

namespace orvane::framework::detail {

// "plugin:updater|check|download|install|download_and_install"; false: not an updater command.
bool run_updater_command(const ServiceCall& call);

} // namespace orvane::framework::detail
