/*
 * AppHandle is a thin front onto the detail::Runtime pointer it was built with. Windows, trays,
 * managed state, listeners and exit or restart go straight to the runtime on the calling thread.
 * emit and emit_to instead queue a task on the runtime's LoopPost, so delivery happens on the
 * event-loop thread. The shortcut and deep-link facades come from the runtime's facility_state,
 * given a factory that wraps the matching service found by find_state.
 */
#include "framework/app_handle.hpp"

#include "framework/detail/adapters/service_adapters.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/services/deep_link.hpp"
#include "framework/services/global_shortcuts.hpp"

namespace orvane::framework {

// posts_ is read once here; with a null runtime it stays empty, and post_emit then drops every
// emit.
AppHandle::AppHandle(detail::Runtime* runtime)
    : runtime_(runtime), posts_(runtime != nullptr ? runtime->posts() : nullptr) {}

std::shared_ptr<Window> AppHandle::get_window(const std::string& label) const {
    const auto slot = runtime_->find_window(label);
    // Each call wraps the found slot in a new Window object, so two calls for one label give two
    // Window objects over the same slot; no matching slot gives nullptr.
    return slot ? std::make_shared<Window>(slot) : nullptr;
}

std::vector<std::shared_ptr<Window>> AppHandle::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& slot : runtime_->window_slots()) {
        // Slots without a host are left out, so this list can be shorter than window_slots().
        if (slot->host) {
            out.push_back(std::make_shared<Window>(slot));
        }
    }
    return out;
}

std::expected<std::shared_ptr<Window>, std::string> AppHandle::build_window(WindowConfig config) {
    auto slot = runtime_->build_window(std::move(config));
    if (!slot) {
        // The runtime's error string is passed on unchanged.
        return std::unexpected(slot.error());
    }
    return std::make_shared<Window>(*slot);
}

void AppHandle::emit(const std::string& event, Json payload) {
    post_emit(event, std::move(payload), std::nullopt);
}

void AppHandle::emit_to(const std::string& window_label, const std::string& event, Json payload) {
    post_emit(event, std::move(payload), window_label);
}

// emit and emit_to differ only in target: std::nullopt addresses every listener, a label addresses
// that window.
void AppHandle::post_emit(const std::string& event, Json payload, std::optional<std::string> target) const {
    // emit() may come from worker threads that outlive the event loop (the bridge daemon is never told to stop):
    // the runtime is touched only on the event-loop thread, and only while its way in is open.
    if (posts_) {
        // The event name is copied into the task because the caller's reference may be gone when
        // it runs. The payload sits in a shared_ptr and is moved out when the task runs, so
        // delivery does not copy it again.
        posts_->post([runtime = runtime_, event, payload = std::make_shared<Json>(std::move(payload)),
                      target = std::move(target)]() mutable {
            runtime->deliver_emit(event, std::move(*payload), detail::Audience{target, std::nullopt});
        });
    }
}

std::uint64_t AppHandle::listen(const std::string& event, std::function<void(const Json&)> handler) {
    // The returned id is the only handle for removing this listener through unlisten().
    return runtime_->events().add_native_listener(event, std::move(handler));
}

void AppHandle::unlisten(std::uint64_t id) {
    runtime_->events().remove_native(id);
}

void AppHandle::exit(int code) {
    runtime_->request_exit(code);
}

void AppHandle::restart() {
    runtime_->request_restart();
}

std::shared_ptr<void> AppHandle::state_any(std::type_index type) const {
    const auto& state = runtime_->handlers().state;
    // A type with no entry gives nullptr, so state<T>() returns an empty pointer rather than
    // failing.
    const auto found = state.find(type);
    return found == state.end() ? nullptr : found->second;
}

std::expected<std::shared_ptr<Tray>, std::string> AppHandle::build_tray(TrayConfig config) {
    // Checks run in order: empty id, then an id the runtime already holds. Only a tray that
    // make_tray fully set up is registered with add_tray, so a failed setup leaves nothing behind.
    if (config.id.empty()) {
        return std::unexpected("a tray icon id must not be empty");
    }
    if (runtime_->tray_by_id(config.id)) {
        return std::unexpected("a tray icon with id `" + config.id + "` already exists");
    }
    auto tray = detail::make_tray(*this, std::move(config));
    if (!tray) {
        return std::unexpected(tray.error());
    }
    runtime_->add_tray(*tray);
    return *tray;
}

std::shared_ptr<Tray> AppHandle::tray_by_id(const std::string& id) const {
    return runtime_->tray_by_id(id);
}

const std::optional<Image>& AppHandle::default_window_icon() const {
    return runtime_->context().default_window_icon;
}

namespace {

// The handles the application gets onto the services, made on first use.
struct ShortcutsHandle {
    std::unique_ptr<GlobalShortcuts> shortcuts;
};
struct DeepLinkHandle {
    std::unique_ptr<DeepLink> deep_link;
};

} // namespace

// The factory wraps find_state<services::GlobalShortcuts>(), which may be null; the adapter then
// answers every call with "not registered" or false.
GlobalShortcuts& AppHandle::shortcuts() {
    auto& runtime = *runtime_;
    return *runtime
                .facility_state<ShortcutsHandle>([&runtime] {
                    return std::make_unique<ShortcutsHandle>(
                        detail::make_shortcuts(runtime.find_state<services::GlobalShortcuts>()));
                })
                .shortcuts;
}

// The runtime reference lets the adapter add listeners for on_open_url; a null service makes
// get_current() return std::nullopt.
DeepLink& AppHandle::deep_link() {
    auto& runtime = *runtime_;
    return *runtime
                .facility_state<DeepLinkHandle>([&runtime] {
                    return std::make_unique<DeepLinkHandle>(
                        detail::make_deep_link(runtime, runtime.find_state<services::DeepLinkService>()));
                })
                .deep_link;
}

// This returns the same AppContext that default_window_icon() reads from.
const AppContext& AppHandle::config() const {
    return runtime_->context();
}

} // namespace orvane::framework
