#pragma once

#include "framework/app_context.hpp"
#include "framework/deep_link.hpp"
#include "framework/image.hpp"
#include "framework/json.hpp"
#include "framework/shortcut.hpp"
#include "framework/tray.hpp"
#include "framework/window.hpp"
#include "framework/window_config.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

// Qt's `emit` keyword would swallow AppHandle::emit; targets linking the framework get QT_NO_EMIT (use Q_EMIT).
#if defined(emit)
#error "framework/app_handle.hpp needs QT_NO_EMIT: use Q_EMIT in code that includes it"
#endif

namespace orvane::framework {

namespace detail {
class LoopPost;
class Runtime;
} // namespace detail

// A cheap, copyable handle to the running application. Use it on the event-loop thread,
// except emit(), which any thread may call.
class AppHandle {
public:
    explicit AppHandle(detail::Runtime* runtime);

    std::shared_ptr<Window> get_window(const std::string& label) const;
    std::vector<std::shared_ptr<Window>> windows() const;
    std::expected<std::shared_ptr<Window>, std::string> build_window(WindowConfig config);

    // Thread-safe; deliveries keep the order of the calls. Dropped once the runtime has shut down.
    void emit(const std::string& event, Json payload);
    void emit_to(const std::string& window_label, const std::string& event, Json payload);
    // Native listener for events from pages and from emit(); returns an id for unlisten().
    std::uint64_t listen(const std::string& event, std::function<void(const Json& payload)> handler);
    void unlisten(std::uint64_t id);

    // Ends the event loop; run() returns this code.
    void exit(int code);
    // Ends the event loop; run() then cleans up, starts a new process with the same arguments and returns 0.
    // The command that asked for it is never answered.
    void restart();

    template <typename T> std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(state_any(std::type_index(typeid(T))));
    }

    std::expected<std::shared_ptr<Tray>, std::string> build_tray(TrayConfig config);
    std::shared_ptr<Tray> tray_by_id(const std::string& id) const;
    const std::optional<Image>& default_window_icon() const;
    GlobalShortcuts& shortcuts();
    DeepLink& deep_link();
    const AppContext& config() const;


private:
    std::shared_ptr<void> state_any(std::type_index type) const;
    void post_emit(const std::string& event, Json payload, std::optional<std::string> target) const;
    detail::Runtime* runtime_;
    // The runtime's way in from other threads, which emit() takes so that it never touches a runtime that has gone.
    std::shared_ptr<detail::LoopPost> posts_;
};

} // namespace orvane::framework
