#pragma once

namespace orvane::launcher {

// A file descriptor this scope owns: closed when it goes. A negative one (a failed open) is kept as it is.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace orvane::launcher
