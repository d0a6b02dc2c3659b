#pragma once

#include "framework/detail/core/answer_pieces.hpp"

#include <QObject>
#include <QThreadPool>
#include <deque>
#include <functional>

namespace orvane::framework::detail {

// Writes big answers away from the event loop, so other pages' calls are answered meanwhile. One answer is in memory
// at a time: the next is written only once the last has left for its page (or its page has gone), so a page that
// asks for many at once waits for them in turn instead of making the program hold them all.
class AnswerWorker {
public:
    // Runs on the event-loop thread with the written answer; the text's holder keeps `hold` until the text is gone.
    using Deliver = std::function<void(AnswerHold hold)>;

    AnswerWorker();
    ~AnswerWorker();
    AnswerWorker(const AnswerWorker&) = delete;
    AnswerWorker& operator=(const AnswerWorker&) = delete;

    // Runs `write` on the worker thread in its turn; what it returns then runs on the event-loop thread. Dropped
    // when the worker goes first (shut-down).
    void run(std::function<Deliver()> write);

private:
    void start_next();
    AnswerHold hold();

    QThreadPool pool_;
    // Lives on the event-loop thread; outlives every task, since the pool is drained before it goes.
    QObject receiver_;
    std::deque<std::function<Deliver()>> waiting_;
    bool busy_ = false;
};

} // namespace orvane::framework::detail
