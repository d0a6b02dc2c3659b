/*
 * Sets or unsets one environment variable for the object's lifetime, copying the old value so that
 * the destructor can restore it or remove the variable again.
 */
#include "support/scoped_env.hpp"

#include <cstdlib>

namespace orvane::test_support {

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        // The old value is copied because the pointer from getenv may no longer be valid after
        // setenv.
        old_ = old;
    }
    value != nullptr ? ::setenv(name_.c_str(), value, 1) : ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    old_ ? ::setenv(name_.c_str(), old_->c_str(), 1) : ::unsetenv(name_.c_str());
}

} // namespace orvane::test_support
