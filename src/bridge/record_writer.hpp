#pragma once

#include "bridge/protocol_records.hpp"

#include <string>
#include <string_view>

namespace orvane::bridge {

std::string write_poll_request(const BridgePollRequest& request);
std::string write_job_result(const BridgeJobResult& result);

// Response bytes to the text posted back: UTF-8 with replacement, capped at 65000 characters.
std::string result_text(std::string_view bytes);

} // namespace orvane::bridge
