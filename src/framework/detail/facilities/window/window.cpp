/*
 * Builds the "plugin:window|…" commands from one table of named operations. Each Op takes the
 * window slot, its live host and the arguments, and returns either JSON or an error message. Small
 * adapters turn the slot's typed results (nothing, plain values, positions, sizes) into that JSON,
 * and `flag` turns a read of the host into a boolean answer. window_commands gives each name the
 * "plugin:window|" prefix and, before running the op, resolves the target window from the optional
 * "label" argument or the caller. It also adds get_all_windows, which lists the labels the caller
 * may reach.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

// Each runs on an open window: `window_arg` found its host alive.
using Op = std::function<std::expected<Json, std::string>(const WindowSlot&, WindowHost&, const Json& args)>;

// An error passes through unchanged; a value becomes JSON through Json's own constructor, so T
// must be convertible to Json.
template <typename T> std::expected<Json, std::string> as_json(std::expected<T, std::string> result) {
    if (!result) {
        return std::unexpected(result.error());
    }
    return Json(*result);
}

// A successful action answers with JSON null.
std::expected<Json, std::string> done(std::expected<void, std::string> result) {
    if (!result) {
        return std::unexpected(result.error());
    }
    return Json();
}

// Positions and sizes become objects with x/y and width/height keys, the same shapes the monitor
// commands use.
std::expected<Json, std::string> position(std::expected<PhysicalPosition, std::string> p) {
    if (!p) {
        return std::unexpected(p.error());
    }
    return Json{{"x", p->x}, {"y", p->y}};
}

std::expected<Json, std::string> size(std::expected<PhysicalSize, std::string> s) {
    if (!s) {
        return std::unexpected(s.error());
    }
    return Json{{"width", s->width}, {"height", s->height}};
}

// The read gets only the host, so ops built this way ignore the slot and the arguments and never
// fail.
Op flag(std::function<bool(const WindowHost&)> read) {
    return [read = std::move(read)](const WindowSlot&, WindowHost& host,
                                    const Json&) -> std::expected<Json, std::string> { return Json(read(host)); };
}

// Built once, on the first call, and never changed afterwards; window_commands iterates it to make
// one row for each entry.
const std::map<std::string, Op, std::less<>>& ops() {
    static const std::map<std::string, Op, std::less<>> table{
        {"show", [](const WindowSlot& w, WindowHost&, const Json&) { return done(w.show()); }},
        {"hide", [](const WindowSlot& w, WindowHost&, const Json&) { return done(w.hide()); }},
        {"set_focus", [](const WindowSlot& w, WindowHost&, const Json&) { return done(w.set_focus()); }},
        {"close", [](const WindowSlot& w, WindowHost&, const Json&) { return done(w.close()); }},
        {"set_title",
         [](const WindowSlot& w, WindowHost&, const Json& args) -> std::expected<Json, std::string> {
             const auto value = string_arg(args, "value");
             // A missing or non-string "value" fails the call and leaves the title as it was.
             if (!value) {
                 return std::unexpected(value.error());
             }
             return done(w.set_title(*value));
         }},
        {"title", [](const WindowSlot& w, WindowHost&, const Json&) { return as_json(w.title()); }},
        {"is_visible", [](const WindowSlot& w, WindowHost&, const Json&) { return as_json(w.is_visible()); }},
        {"is_minimized", [](const WindowSlot& w, WindowHost&, const Json&) { return as_json(w.is_minimized()); }},
        {"is_focused", [](const WindowSlot& w, WindowHost&, const Json&) { return as_json(w.is_focused()); }},
        {"is_maximized", flag([](const WindowHost& h) { return h.isMaximized(); })},
        {"is_fullscreen", flag([](const WindowHost& h) { return h.isFullScreen(); })},
        {"is_enabled", flag([](const WindowHost& h) { return h.isEnabled(); })},
        {"is_decorated", flag([](const WindowHost& h) { return !h.windowFlags().testFlag(Qt::FramelessWindowHint); })},
        {"is_always_on_top",
         flag([](const WindowHost& h) { return h.windowFlags().testFlag(Qt::WindowStaysOnTopHint); })},
        {"is_resizable", flag([](const WindowHost& h) { return h.minimumSize() != h.maximumSize(); })},
        {"is_closable", flag([](const WindowHost&) { return true; })},
        {"is_minimizable", flag([](const WindowHost&) { return true; })},
        {"is_maximizable", flag([](const WindowHost& h) { return h.minimumSize() != h.maximumSize(); })},
        {"scale_factor", [](const WindowSlot& w, WindowHost&, const Json&) { return as_json(w.scale_factor()); }},
        {"outer_position", [](const WindowSlot& w, WindowHost&, const Json&) { return position(w.outer_position()); }},
        {"inner_position", [](const WindowSlot& w, WindowHost&, const Json&) { return position(w.inner_position()); }},
        {"outer_size", [](const WindowSlot& w, WindowHost&, const Json&) { return size(w.outer_size()); }},
        {"inner_size", [](const WindowSlot& w, WindowHost&, const Json&) { return size(w.inner_size()); }},
        {"internal_toggle_maximize",
         [](const WindowSlot&, WindowHost& h, const Json&) -> std::expected<Json, std::string> {
             // A window whose minimum size equals its maximum counts as not resizable, so the
             // toggle leaves it alone and still answers success.
             if (h.minimumSize() != h.maximumSize()) {
                 h.isMaximized() ? h.showNormal() : h.showMaximized();
             }
             return Json();
         }},
    };
    return table;
}

} // namespace

CommandTable window_commands() {
    // Answers with labels only, and only for windows that have a live host and that the caller may
    // reach.
    CommandTable table{{"plugin:window|get_all_windows", kCallerOnly, [](const PageCall& call) {
                            Json labels = Json::array();
                            for (const auto& slot : call.runtime.window_slots()) {
                                if (slot->host && call.may_reach(slot->label)) {
                                    labels.push_back(slot->label);
                                }
                            }
                            call.ok(std::move(labels));
                        }}};
    // Adds one row for each op, in the map's sorted name order, after get_all_windows.
    for (const auto& [name, op] : ops()) {
        // The op is captured by copy, so each row stays valid without the static table.
        table.push_back({"plugin:window|" + name, kLabelledWindow, [op](const PageCall& call) {
                             // When this fails the page has already been answered, so the handler
                             // just returns.
                             const auto slot = call.window_arg("label", "window not found");
                             if (!slot) {
                                 return;
                             }
                             const auto result = op(*slot, *slot->host, call.args);
                             // An op's error string becomes the failure message.
                             result ? call.ok(*result) : call.fail(result.error());
                         }});
    }
    return table;
}

} // namespace orvane::framework::detail
