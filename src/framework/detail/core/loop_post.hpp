#pragma once

#include <QObject>
#include <functional>
#include <mutex>

namespace orvane::framework::detail {

// Work that any thread hands to the event-loop thread, for as long as its receiver lives there. Made on the
// event-loop thread; the receiver goes with `parent` when one is given, or with close(). A worker that outlives it
// finds out instead of touching what is gone: what is posted after that is dropped, and so is what was posted and
// had not run yet. Its owner closes it, or lets it go, on the event-loop thread or once the receiver has gone.
class LoopPost final {
    Q_DISABLE_COPY_MOVE(LoopPost)

public:
    explicit LoopPost(QObject* parent = nullptr);
    ~LoopPost();

    // Any thread; runs `work` on the event-loop thread, in the order of the posts. False once the receiver is gone.
    bool post(std::function<void()> work);
    bool open() const;
    // Event-loop thread: the receiver goes now, with what it had not run yet.
    void close();

private:
    mutable std::mutex mutex_;
    QObject* receiver_;
};

} // namespace orvane::framework::detail
