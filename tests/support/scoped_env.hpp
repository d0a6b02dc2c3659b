#pragma once

#include <optional>
#include <string>

namespace orvane::test_support {

// Sets (or, with nullptr, unsets) an environment variable for its lifetime, then puts back what was there: the old
// value, or no variable at all.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace orvane::test_support
