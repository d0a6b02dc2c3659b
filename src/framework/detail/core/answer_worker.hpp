#pragma once

#include <QObject>
#include <QThreadPool>
#include <functional>

namespace orvane::framework::detail {

// Writes big answers away from the event loop, so other pages' calls are answered meanwhile. One answer is written
// at a time: a page that asks for many at once waits for them in turn instead of holding them all in memory.
class AnswerWorker {
public:
    AnswerWorker();
    ~AnswerWorker();
    AnswerWorker(const AnswerWorker&) = delete;
    AnswerWorker& operator=(const AnswerWorker&) = delete;

    // Runs `write` on the worker thread; what it returns then runs on the event-loop thread. Dropped when the
    // worker goes first (shut-down).
    void run(std::function<std::function<void()>()> write);

private:
    QThreadPool pool_;
    // Lives on the event-loop thread; outlives every task, since the pool is drained before it goes.
    QObject receiver_;
};

} // namespace orvane::framework::detail
