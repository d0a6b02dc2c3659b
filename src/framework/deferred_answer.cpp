#include "framework/deferred_answer.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <mutex>

namespace orvane::framework {
namespace {

// Answers are queued to this object, which lives on the event-loop thread and dies with the application; the
// pointer is cleared under the mutex as it goes, so a late answer from a worker finds nothing to post to.
std::mutex receiver_mutex;
QObject* receiver = nullptr;

QObject* ensure_receiver() {
    std::lock_guard lock(receiver_mutex);
    if (receiver == nullptr && QCoreApplication::instance() != nullptr) {
        receiver = new QObject(QCoreApplication::instance());
        QObject::connect(receiver, &QObject::destroyed, [] {
            std::lock_guard gone(receiver_mutex);
            receiver = nullptr;
        });
    }
    return receiver;
}

} // namespace

struct DeferredAnswer::State {
    Invoke::Responder responder;
    bool direct = false; // no application: nothing to hand over to, answer where given
    std::atomic<bool> given = false;
};

DeferredAnswer::DeferredAnswer(Invoke& call) : state_(std::make_shared<State>()) {
    state_->responder = call.take_responder();
    state_->direct = ensure_receiver() == nullptr;
}

void DeferredAnswer::resolve(Json value) const {
    give(true, std::move(value));
}

void DeferredAnswer::reject(std::string error) const {
    give(false, Json(std::move(error)));
}

void DeferredAnswer::give(bool ok, Json value) const {
    if (state_->given.exchange(true) || !state_->responder) {
        return;
    }
    if (state_->direct) {
        state_->responder(ok, std::move(value));
        return;
    }
    std::lock_guard lock(receiver_mutex);
    if (receiver != nullptr) {
        QMetaObject::invokeMethod(
            receiver, [state = state_, ok, value = std::move(value)] { state->responder(ok, value); },
            Qt::QueuedConnection);
    }
}

} // namespace orvane::framework
