#pragma once

#include "framework/invoke.hpp"
#include "framework/json.hpp"

#include <memory>
#include <string>

namespace orvane::framework {

// The answer to a command that finishes after its handler has returned. Make it on the event-loop thread from the
// call (which then counts as answered); resolve or reject it once, from any thread. The answer reaches the page on
// the event-loop thread, in the order answers were given; it is dropped when the application is gone by then.
class DeferredAnswer {
public:
    explicit DeferredAnswer(Invoke& call);

    void resolve(Json value) const;
    void reject(std::string error) const;

private:
    struct State;
    void give(bool ok, Json value) const;

    std::shared_ptr<State> state_;
};

} // namespace orvane::framework
