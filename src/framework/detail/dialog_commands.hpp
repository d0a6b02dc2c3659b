#pragma once

#include "framework/detail/service_call.hpp"

namespace orvane::framework::detail {

// "plugin:dialog|message|open|save"; false: not a dialog command.
bool run_dialog_command(const ServiceCall& call);

} // namespace orvane::framework::detail
