#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

namespace orvane::framework::detail {

// A thread of its own for work a page's message brings that would hold the event loop: reading a big message,
// decoding a picture. Jobs run one at a time in the order given, so one page's messages keep their order and the
// program holds one job's memory at a time.
class MessageReader {
public:
    // Runs on the event-loop thread with what the job made.
    using Then = std::function<void()>;

    MessageReader();
    ~MessageReader();
    MessageReader(const MessageReader&) = delete;
    MessageReader& operator=(const MessageReader&) = delete;

    // Runs `job` on the reader's thread; what it returns then runs on the event-loop thread. Both are dropped when
    // the reader goes first (shut-down).
    void run(std::function<Then()> job);

private:
    QThreadPool pool_;
    // Lives on the event-loop thread; outlives every job, since the pool is drained before it goes.
    QObject receiver_;
};

} // namespace orvane::framework::detail
