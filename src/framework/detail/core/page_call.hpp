#pragma once

#include "framework/app_context.hpp"
#include "framework/detail/core/answer_pieces.hpp"
#include "framework/json.hpp"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::framework::detail {

class PageBridge;
class Runtime;
struct WindowSlot;

// How a command answers its page: once, ok or not, with a JSON value.
using Respond = std::function<void(bool ok, Json value)>;
// The same with the answer already written as JSON text (UTF-8): a big answer is written once, straight into the
// text that travels to the page, never built as a JSON value first. `hold` goes once the text has left.
using RespondText = std::function<void(bool ok, std::string json, AnswerHold hold)>;

// One allowed "plugin:<service>|<command>" call from a page, as every facility receives it.
struct PageCall {
    Runtime& runtime;
    PageBridge& bridge;
    const std::string& doc;
    const std::shared_ptr<WindowSlot>& caller;
    const std::string& command;
    const Json& args;
    const Respond& respond;
    const RespondText& respond_text;
    // The calling page's origin, as the permission check judged it.
    const PageOrigin& origin;
    // The calling page (window and document): what it makes belongs to it.
    std::string page;
    // A confined caller (`is_confined`: a remote page, or any page in a window of the confined group): it reaches
    // only windows of its own window's group.
    bool confined = false;

    void fail(const std::string& text) const { respond(false, Json(text)); }
    void ok(Json value = Json()) const { respond(true, std::move(value)); }
    // Resources belong to the page that made them.
    const std::string& owner() const { return page; }
    // Whether the caller may act on the window `label`.
    bool may_reach(const std::string& label) const;
    // The window named by the label under `key`, or the caller's when there is none; answers `missing` and gives
    // null when no such window is open.
    std::shared_ptr<WindowSlot> window_arg(const char* key, const std::string& missing) const;
};

// A page's callback channel that outlives the call which handed it over; sends nothing once the page is gone.
class PageChannel {
public:
    PageChannel(PageBridge& bridge, std::string doc, std::uint64_t id);
    void send(const Json& value) const;
    // A message already written, which holds `hold` until it has left.
    void send_text(PageText text, AnswerHold hold) const;

private:
    QPointer<PageBridge> bridge_;
    std::string doc_;
    std::uint64_t id_;
};

// A service's commands by name, without the "plugin:<service>|" prefix.
using PageCommands = std::map<std::string, std::function<void(const PageCall&)>, std::less<>>;

} // namespace orvane::framework::detail
