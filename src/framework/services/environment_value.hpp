#pragma once

namespace orvane::framework::services {

// An environment variable counts as set when it holds something: an empty value is the same as none.
inline bool has_value(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace orvane::framework::services
