#pragma once

#include <span>
#include <string_view>

namespace orvane::shell {

struct PermissionKey {
    std::string_view key;
    // Granted to the console windows too, not only to the local tool windows.
    bool console_windows;
    // Repeated grants: the framework's default sets list these keys twice.
    bool repeated_local;
    bool repeated_console;
};

// Every key of the table, in ascending order.
std::span<const PermissionKey> permission_keys();

} // namespace orvane::shell
