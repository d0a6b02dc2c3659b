#include "framework/detail/core/answer_worker.hpp"

#include <QMetaObject>

namespace orvane::framework::detail {

AnswerWorker::AnswerWorker() {
    pool_.setMaxThreadCount(1);
}

AnswerWorker::~AnswerWorker() {
    pool_.clear();
    pool_.waitForDone();
}

void AnswerWorker::run(std::function<std::function<void()>()> write) {
    pool_.start([this, write = std::move(write)] {
        auto deliver = write();
        QMetaObject::invokeMethod(&receiver_, std::move(deliver), Qt::QueuedConnection);
    });
}

} // namespace orvane::framework::detail
