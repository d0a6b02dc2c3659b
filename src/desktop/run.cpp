/*
 * Starts the desktop program: it registers managed state, plugins and handlers on a builder,
 * builds the app context on a separate thread, gives the splash window its fallback, then runs the
 * event loop. Every failure before or during the run is printed to standard error and ends the
 * process with code 101 through stop. A normal end also leaves through _Exit, which skips static
 * destructors.
 */
#include "desktop/run.hpp"

#include "bridge/bridge_manager.hpp"
#include "config/build_app_context.hpp"
#include "desktop/context_thread.hpp"
#include "desktop/deep_links.hpp"
#include "desktop/dispatcher.hpp"
#include "desktop/handlers.hpp"
#include "desktop/main_window.hpp"
#include "desktop/setup.hpp"
#include "framework/app_builder.hpp"
#include "framework/startup_trace.hpp"
#include "orvane_assets.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orvane::desktop {
namespace {

// Exit code for every start-up or run failure that goes through stop.
constexpr int start_failure_code = 101;

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    // Output must be flushed by hand, because _Exit runs no atexit handlers and flushes no
    // streams.
    std::fflush(nullptr);
    std::_Exit(start_failure_code);
}

} // namespace

int run() {
    framework::AppBuilder builder;
    builder.manage(std::make_shared<bridge::BridgeManager>());
    builder.manage(std::make_shared<MainLoadState>());
    builder.plugin(
        framework::plugins::single_instance([](framework::AppHandle& app, std::vector<std::string> args,
                                               std::string cwd) { handle_second_instance(app, args, cwd); }));
    builder.plugin(framework::plugins::opener());
    builder.plugin(framework::plugins::notification());
    builder.plugin(framework::plugins::dialog());
    builder.plugin(framework::plugins::deep_link());
    builder.plugin(framework::plugins::updater());
    builder.plugin(framework::plugins::global_shortcut(handle_global_shortcut));
    builder.invoke_handler(handle_invoke);
    builder.setup(setup_app);
    builder.on_window_event(handle_window_event);
    builder.on_platform_failure([](const std::string& error) { stop("error while running Orvane Desktop: " + error); });

    auto context = assemble_context_on_thread([] { return config::build_app_context(assets::embedded()); });
    if (!context) {
        // ThreadNotCreated means the builder never ran; any other failure came from inside it.
        if (context.error().kind == ContextFailure::ThreadNotCreated) {
            stop("unable to create thread with 8MiB stack: " + context.error().detail);
        }
        stop("the generated application context panicked during its creation: " + context.error().detail);
    }

    // Only the "splash" window gets this handler; if its page stops, show_main_window brings
    // "main" or the splash forward.
    for (auto& window : context->windows) {
        if (window.label == "splash") {
            // A splash page that cannot come back must not leave the program without a window to show.
            window.on_page_stopped = [](framework::AppHandle& app, framework::Window&) { show_main_window(app); };
        }
    }
    framework::startup_mark("context assembled");
    auto code = builder.run(std::move(*context));
    if (!code) {
        // Setup errors already carry their prefix from the builder, so they are printed as they
        // are; other errors get the program's prefix.
        if (code.error().starts_with("Failed to setup app: ")) {
            stop(code.error());
        }
        stop("error while running Orvane Desktop: " + code.error());
    }
    // The end of the process ends a bridge daemon that may be inside a request: no static object is torn down
    // under its feet.
    std::fflush(nullptr);
    std::_Exit(*code);
}

} // namespace orvane::desktop
