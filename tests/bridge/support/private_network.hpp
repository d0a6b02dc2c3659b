#pragma once

#include <filesystem>
#include <string>

namespace orvane::bridge::testing {

// The test process moves into its own network and mount namespaces: only a loopback device, the service hosts
// mapped to 127.0.0.1 through a bind-mounted hosts file, and a test CA appended to a bind-mounted copy of the
// system's CA bundle. The product code runs unchanged and uses the system settings it always uses.
struct PrivateNetwork {
    std::filesystem::path dir;
    std::filesystem::path server_cert;
    std::filesystem::path server_key;
};

// Must run before the process starts any thread. Returns false (with a reason) when namespaces are unavailable.
bool enter_private_network(std::string& reason);
const PrivateNetwork* private_network();

} // namespace orvane::bridge::testing
