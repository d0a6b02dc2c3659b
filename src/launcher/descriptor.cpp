/*
 * Closes the owned descriptor on destruction, leaving negative values alone.
 */
#include "launcher/descriptor.hpp"

#include <unistd.h>

namespace orvane::launcher {

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace orvane::launcher
