#include "framework/deferred_answer.hpp"

#include "framework/detail/core/loop_post.hpp"

#include <QCoreApplication>
#include <atomic>
#include <mutex>

namespace orvane::framework {
namespace {

// Answers go to the event-loop thread of the application they were asked in, and not at all once it has gone.
std::mutex answers_mutex;
std::shared_ptr<detail::LoopPost> answers;

std::shared_ptr<detail::LoopPost> answer_post() {
    std::lock_guard lock(answers_mutex);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    if (!answers || !answers->open()) {
        answers = std::make_shared<detail::LoopPost>(application);
    }
    return answers;
}

} // namespace

struct DeferredAnswer::State {
    Invoke::Responder responder;
    std::shared_ptr<detail::LoopPost> post; // none without an application: nothing to hand over to, answer where given
    std::atomic<bool> given = false;
};

DeferredAnswer::DeferredAnswer(Invoke& call) : state_(std::make_shared<State>()) {
    state_->responder = call.take_responder();
    state_->post = answer_post();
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
    if (!state_->post) {
        state_->responder(ok, std::move(value));
        return;
    }
    state_->post->post([state = state_, ok, value = std::move(value)] { state->responder(ok, value); });
}

} // namespace orvane::framework
