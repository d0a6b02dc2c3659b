#pragma once

#include <span>
#include <string_view>

namespace orvane::shell {

// Who a key is granted to: the local tool windows always, the console windows for most keys.
enum class GrantedTo { LocalTools, LocalToolsAndConsole };

// Repeated grants: the framework's default sets list some keys twice.
enum class Repeated { Never, InLocalGrant, InLocalAndConsoleGrants };

struct PermissionKey {
    std::string_view key;
    GrantedTo granted_to;
    Repeated repeated;
};

// Every key of the table, in ascending order.
std::span<const PermissionKey> permission_keys();

} // namespace orvane::shell
