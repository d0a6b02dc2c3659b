/*
 * Builds the policy string: pages fetch only from their own origin, the service origin and the
 * console origin, and object-src 'none' refuses embedded objects.
 */
#include "shell/content_policy.hpp"

#include "shell/hosts.hpp"

namespace orvane::shell {

std::string content_security_policy() {
    return "default-src 'self'; connect-src 'self' " + service_origin() + " " + console_origin() +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; font-src 'self' data:; object-src 'none'";
}

} // namespace orvane::shell
