#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvane::framework {

// The page policy with the script hash sources added to script-src. Without a script-src directive,
// one is made from default-src's sources, so same-origin scripts stay allowed.
std::string compose_content_policy(std::string_view policy, std::span<const std::string> script_hashes);

// The HTML with the policy as the first element of its head (a <meta http-equiv> element).
std::string inject_content_policy(std::string_view html, std::string_view policy);

} // namespace orvane::framework
