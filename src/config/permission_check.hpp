#pragma once

#include "framework/app_context.hpp"

namespace orvane::config {

// The permission table's check, over the framework's view of the calling page.
framework::PermissionCheck permission_check();
// The link opener's URL scope: mail, telephone and http(s) addresses.
framework::UrlScope opener_scope();
// The permission table's window groups.
framework::WindowGroup window_group();

} // namespace orvane::config
