#include "framework/detail/core/loop_post.hpp"

#include <QMetaObject>
#include <utility>

namespace orvane::framework::detail {

LoopPost::LoopPost(QObject* parent) : receiver_(new QObject(parent)) {
    QObject::connect(receiver_, &QObject::destroyed, [this] {
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
    });
}

LoopPost::~LoopPost() {
    close();
}

bool LoopPost::post(std::function<void()> work) {
    // Held while posting, so the receiver cannot go in the middle of it.
    std::lock_guard lock(mutex_);
    if (receiver_ == nullptr) {
        return false;
    }
    QMetaObject::invokeMethod(receiver_, std::move(work), Qt::QueuedConnection);
    return true;
}

bool LoopPost::open() const {
    std::lock_guard lock(mutex_);
    return receiver_ != nullptr;
}

void LoopPost::close() {
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(mutex_);
        receiver = std::exchange(receiver_, nullptr);
    }
    // Outside the lock: its going tells the connection above, which takes the lock.
    delete receiver;
}

} // namespace orvane::framework::detail
