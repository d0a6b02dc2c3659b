#pragma once

#include "framework/app_context.hpp"
#include "framework/app_handle.hpp"
#include "framework/app_handlers.hpp"
#include "framework/invoke.hpp"
#include "framework/plugins.hpp"
#include "framework/window.hpp"
#include "framework/window_event.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace orvane::framework {

class AppBuilder {
public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(const AppBuilder&) = delete;
    AppBuilder& operator=(const AppBuilder&) = delete;

    // Managed state, found again by type through AppHandle::state<T>().
    template <typename T> AppBuilder& manage(std::shared_ptr<T> value) {
        return manage_any(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)));
    }
    AppBuilder& plugin(Plugin plugin);
    AppBuilder& invoke_handler(InvokeHandler handler);
    AppBuilder& setup(SetupHandler handler);
    AppBuilder& on_window_event(WindowEventHandler handler);
    // Qt ends the process when its windowing platform cannot start (no display, say) instead of returning an
    // error; this handler is called with the error first and should end the process itself.
    AppBuilder& on_platform_failure(std::function<void(const std::string& error)> handler);

    // Builds the application and runs the event loop. Returns the exit code given to AppHandle::exit(),
    // or an error: the application could not be built, or "Failed to setup app: <error>".
    // A second copy (single-instance plugin) hands over and returns 0 before it builds any application object.
    std::expected<int, std::string> run(AppContext context);

private:
    AppBuilder& manage_any(std::type_index type, std::shared_ptr<void> value);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::framework
