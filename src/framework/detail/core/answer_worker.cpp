#include "framework/detail/core/answer_worker.hpp"

#include <QMetaObject>
#include <QPointer>

namespace orvane::framework::detail {

AnswerWorker::AnswerWorker() {
    pool_.setMaxThreadCount(1);
}

AnswerWorker::~AnswerWorker() {
    pool_.clear();
    pool_.waitForDone();
}

void AnswerWorker::run(std::function<Deliver()> write) {
    waiting_.push_back(std::move(write));
    if (!busy_) {
        start_next();
    }
}

void AnswerWorker::start_next() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    auto write = std::move(waiting_.front());
    waiting_.pop_front();
    pool_.start([this, write = std::move(write)] {
        QMetaObject::invokeMethod(
            &receiver_, [this, deliver = write()]() { deliver(hold()); }, Qt::QueuedConnection);
    });
}

AnswerHold AnswerWorker::hold() {
    // Let go wherever the last piece leaves or the page goes; the next answer starts from the event loop, and not
    // at all once the worker is gone.
    return AnswerHold(static_cast<void*>(nullptr), [this, receiver = QPointer<QObject>(&receiver_)](void*) {
        if (receiver) {
            QMetaObject::invokeMethod(
                receiver, [this] { start_next(); }, Qt::QueuedConnection);
        }
    });
}

} // namespace orvane::framework::detail
