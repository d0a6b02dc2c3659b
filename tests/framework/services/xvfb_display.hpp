#pragma once

#include "support/scoped_env.hpp"

#include <QString>
#include <optional>
#include <sys/types.h>

namespace orvane::framework::services::testing {

// A private Xvfb server for the life of the object; DISPLAY points at it meanwhile.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return pid_ > 0 && !display_.isEmpty(); }
    const QString& display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
    std::optional<test_support::ScopedEnv> display_env_;
};

} // namespace orvane::framework::services::testing
