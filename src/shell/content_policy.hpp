#pragma once

#include <string>

namespace orvane::shell {

// The content security policy of the embedded pages, before the framework adds the bundle's script hashes.
std::string content_security_policy();

} // namespace orvane::shell
