#pragma once

#include <string>

namespace orvane::bridge {

// Appends a double as the local service receives it in a job body: the fewest significant digits that read back to
// the same double, written plainly from 1e-5 up to below 1e16 (always with a fraction, so 1e2 gives "100.0") and as
// "<digits>e<exponent>" outside that range (1e300, 1.5e-7: no plus sign, no leading zeros in the exponent).
void append_json_double(std::string& out, double value);

} // namespace orvane::bridge
