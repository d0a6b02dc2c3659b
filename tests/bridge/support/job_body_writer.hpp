#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvane::bridge::testing {

// nlohmann::json's reading of a value written out through the reader's own number and string writer: the text a
// job body must come out as, for tests that take nlohmann::json as the reference.
std::string write_job_body(const nlohmann::json& body);

} // namespace orvane::bridge::testing
