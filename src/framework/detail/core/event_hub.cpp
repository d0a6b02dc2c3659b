/*
 * Fans emitted events out to native callbacks and to pages' event listeners. Native listeners are
 * called at once inside deliver. For pages, each event becomes a Waiting entry in waiting_, whose
 * JSON text is written either right away or, when big, on the AnswerWorker. send_written releases
 * entries only from the front once their text exists, so a quick event never overtakes a big one
 * delivered earlier. Each entry's hold runs `sent` when released, and self_ lets late callbacks
 * notice the hub is gone.
 */
#include "framework/detail/core/event_hub.hpp"

#include "framework/detail/core/answer_worker.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/page_listener.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/scope.hpp"

#include <algorithm>

namespace orvane::framework::detail {

bool valid_event_name(const std::string& name) {
    if (name.empty() || name.size() > 256) {
        return false;
    }
    return std::ranges::all_of(name, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

// A window audience must match exactly, and a group audience also needs the listener's window in
// that group: with window "main" set, a listener in "settings" hears nothing.
bool reaches_window(const AppContext& context, const Audience& audience, std::string_view listener_window) {
    if (audience.window && listener_window != *audience.window) {
        return false;
    }
    return !audience.group_of || same_window_group(context, *audience.group_of, std::string(listener_window));
}

std::uint64_t EventHub::add_native_listener(std::string event, std::function<void(const Json&)> handler) {
    // Ids apart from the resource ids the page listeners have: a native listener is no page's to remove.
    const auto id = next_id_++;
    natives_.push_back({id, std::move(event), std::move(handler)});
    return id;
}

bool EventHub::remove_native(std::uint64_t id) {
    return std::erase_if(natives_, [id](const NativeListener& l) { return l.id == id; }) > 0;
}

void EventHub::deliver(ResourceTable& resources, const AppContext& context, const std::string& event, Json payload,
                       const Audience& audience, AnswerWorker* worker, std::function<void()> sent) {
    if (!audience.window) {
        // Copies: a handler may add or remove listeners while this runs.
        const auto natives = natives_;
        for (const auto& listener : natives) {
            if (listener.event == event && listener.handler) {
                listener.handler(payload);
            }
        }
    }
    // Only with a worker can a payload count as big; without one, even a huge payload is written
    // here, on the calling thread.
    const bool big = worker != nullptr && json_longer_than(payload, PageBridge::kInlineTextLength);
    // Every listener's text holds this until it has left; then the writer may write the next.
    std::shared_ptr<AnswerHold> writer_hold = std::make_shared<AnswerHold>();
    auto waiting = std::make_shared<Waiting>(Waiting{event, audience, nullptr, {}});
    // The release action of the hold that each listener's text carries: it lets the writer's hold
    // go, takes this event off big_ if the hub still exists, then runs `sent`.
    waiting->hold = AnswerHold(static_cast<void*>(nullptr), [writer_hold, sent = std::move(sent), big,
                                                             self = std::weak_ptr<EventHub*>(self_)](void*) {
        writer_hold->reset();
        if (const auto hub = self.lock(); hub && big) {
            --(*hub)->big_;
        }
        if (sent) {
            sent();
        }
    });
    waiting_.push_back(waiting);
    if (!big) {
        waiting->text = std::make_shared<const std::string>(json_text(payload));
        send_written(resources, context);
        return;
    }
    // Counted until the hold above is released, so delivering_big() stays true meanwhile.
    ++big_;
    worker->run([payload = std::make_shared<Json>(std::move(payload)), waiting, writer_hold,
                 self = std::weak_ptr<EventHub*>(self_), &resources, &context]() -> AnswerWorker::Deliver {
        auto text = std::make_shared<const std::string>(json_text(*payload));
        // Freed here too, not on the event loop.
        *payload = Json();
        return [text, waiting, writer_hold, self, &resources, &context](AnswerHold hold) {
            *writer_hold = std::move(hold);
            waiting->text = text;
            if (const auto hub = self.lock()) {
                (*hub)->send_written(resources, context);
            }
        };
    });
}

// In the order delivered: an event written quickly waits for the big one before it.
void EventHub::send_written(ResourceTable& resources, const AppContext& context) {
    while (!waiting_.empty() && waiting_.front()->text) {
        const auto front = std::move(waiting_.front());
        waiting_.pop_front();
        send(resources, context, *front);
    }
}

void EventHub::send(ResourceTable& resources, const AppContext& context, const Waiting& waiting) {
    const std::string head = R"({"event":)" + json_text(Json(waiting.event)) + R"(,"id":)";
    // The listener's resource id goes into the text as "id", so a page can tell which of its
    // listeners the event is for.
    for (const auto& [owner, rid, listener] : resources.all_pages<PageListener>()) {
        if (listener->is("event") && listener->event == waiting.event &&
            reaches_window(context, waiting.audience, page_window(owner))) {
            listener->send_text(PageText{head + std::to_string(rid) + R"(,"payload":)", waiting.text, "}"},
                                waiting.hold);
        }
    }
}

} // namespace orvane::framework::detail
