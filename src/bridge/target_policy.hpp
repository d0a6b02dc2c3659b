#pragma once

#include "url/ip_address.hpp"
#include "url/url.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::bridge {

// Instance-metadata host names of the major clouds; compared as whole lower-case texts.
inline constexpr std::array<std::string_view, 3> metadata_host_names{
    "metadata.google.internal",
    "metadata.goog",
    "instance-data.ec2.internal",
};

bool ip_is_blocked(const url::IpAddress& address);
bool host_is_blocked(const url::Url& url);
bool matches_allowlist(const std::vector<std::string>& allowed_targets, const url::Url& job_url);
bool target_allowed(std::string_view job_url, const std::vector<std::string>& allowed_targets);
bool is_safe_job_path(std::string_view path);

} // namespace orvane::bridge
