#include "framework/app_builder.hpp"

#include "framework/app_handle.hpp"
#include "framework/detail/adapters/plugin_start.hpp"
#include "framework/detail/core/asset_scheme.hpp"
#include "framework/detail/core/image_icon.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/invoke.hpp"
#include "framework/services/quit_signals.hpp"
#include "framework/services/remote_debugging.hpp"
#include "framework/services/single_instance.hpp"
#include "framework/startup_trace.hpp"
#include "framework/window.hpp"
#include "launcher/program_layout.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <unistd.h>

namespace orvane::framework {

namespace {

// QApplication keeps pointers into argv for its whole life, so the strings live here.
struct ProcessArgs {
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    int argc = 0;
    QStringList list;
};

ProcessArgs& process_args() {
    static ProcessArgs args = [] {
        ProcessArgs out;
        QFile file(QStringLiteral("/proc/self/cmdline"));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& part : file.readAll().split('\0')) {
                if (!part.isEmpty() || !out.storage.empty()) {
                    out.storage.push_back(part);
                }
            }
            // The file ends with a NUL, which split() turns into one empty trailing part.
            if (!out.storage.empty() && out.storage.back().isEmpty()) {
                out.storage.pop_back();
            }
        }
        if (out.storage.empty()) {
            out.storage.push_back("orvane");
        }
        for (auto& part : out.storage) {
            out.argv.push_back(part.data());
            out.list.push_back(QString::fromLocal8Bit(part));
        }
        out.argv.push_back(nullptr);
        out.argc = static_cast<int>(out.storage.size());
        return out;
    }();
    return args;
}

using PlatformFailure = std::function<void(const std::string&)>;

// Qt reports a platform that cannot start as a fatal message and then aborts; the handler turns it into the
// program's own failure before that. Warnings of the platform plugin say why ("could not connect to display").
struct PlatformWatch {
    static inline PlatformFailure on_failure;
    static inline std::string reason;
    static inline QtMessageHandler previous = nullptr;

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const bool platform = context.category != nullptr && QByteArrayView(context.category).startsWith("qt.qpa");
        if (type == QtWarningMsg && platform && reason.empty()) {
            reason = message.toStdString();
        }
        if (type == QtFatalMsg && on_failure) {
            const std::string fatal = message.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
            on_failure(reason.empty() ? fatal : reason + " (" + fatal + ")");
        }
        if (previous != nullptr) {
            previous(type, context, message);
        }
    }
};

std::unique_ptr<QApplication> make_application(ProcessArgs& args, PlatformFailure on_failure) {
    PlatformWatch::on_failure = std::move(on_failure);
    PlatformWatch::previous = qInstallMessageHandler(PlatformWatch::handle);
    auto application = std::make_unique<QApplication>(args.argc, args.argv.data());
    qInstallMessageHandler(PlatformWatch::previous);
    PlatformWatch::on_failure = nullptr;
    return application;
}

// A restart starts what the user starts: the public executable, when this program is installed behind one.
std::filesystem::path restart_target(const std::filesystem::path& executable) {
    const auto launcher = launcher::launcher_for(executable);
    if (!launcher.empty() && ::access(launcher.c_str(), X_OK) == 0) {
        return launcher;
    }
    return executable;
}

bool has_single_instance(const detail::Handlers& handlers) {
    return std::ranges::any_of(handlers.services,
                               [](const detail::ServiceStart& service) { return service.name == "single-instance"; });
}

// Owns the application for its whole life; returns once it and its web engine are gone.
// Calls the application's handlers on the handles it knows, for the core that knows only window slots.
void adapt_window_handlers(detail::Handlers& handlers) {
    handlers.page_load = [](const PageLoadHandler& handler, const std::shared_ptr<detail::WindowSlot>& slot,
                            const PageLoadEvent& event) {
        Window window(slot);
        handler(window, event);
    };
    handlers.page_stopped = [](detail::Runtime& runtime, const PageStoppedHandler& handler,
                               const std::shared_ptr<detail::WindowSlot>& slot) {
        AppHandle app(&runtime);
        Window window(slot);
        handler(app, window);
    };
}

std::expected<int, std::string> run_event_loop(AppContext context, detail::Handlers handlers, SetupHandler setup,
                                               ProcessArgs& args, std::unique_ptr<services::SingleInstance> instance,
                                               PlatformFailure on_failure, bool& restart) {
    detail::register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto application = make_application(args, std::move(on_failure));
    startup_mark("application created");
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QString::fromStdString(context.identity.identifier));
    QCoreApplication::setApplicationVersion(QString::fromStdString(context.identity.version));
    // No display name: X11 would append it to every window title.
    if (context.default_window_icon) {
        QApplication::setWindowIcon(detail::icon_from(detail::to_qimage(*context.default_window_icon)));
    }

    handlers.commands = detail::framework_commands();
    adapt_window_handlers(handlers);
    auto runtime = std::make_unique<detail::Runtime>(std::move(context), std::move(handlers), args.list);
    if (instance) {
        // The single-instance service starts from the name it already holds.
        runtime->facility_state<services::SingleInstance>([&instance] { return std::move(instance); });
    }
    const auto primary = runtime->start_services();
    if (!primary) {
        return std::unexpected(primary.error());
    }
    if (!*primary) {
        return 0; // another copy runs and has our arguments
    }
    startup_mark("services initialised");
    for (const auto& window : runtime->context().windows) {
        if (auto built = runtime->build_window(window); !built) {
            return std::unexpected(built.error());
        }
    }
    startup_mark("configured windows built");
    if (setup) {
        AppHandle app(runtime.get());
        if (auto done = setup(app); !done) {
            return std::unexpected("Failed to setup app: " + done.error());
        }
    }
    startup_mark("setup done");
    QTimer::singleShot(0, [] { startup_mark("event loop running"); });
    // Made only now: a quit during start-up would end a nested loop of a window's build rather than this one. A
    // signal that came earlier waits in the pipe, so it quits as soon as the loop runs.
    auto quit_signals =
        std::make_unique<services::QuitSignals>([runtime = runtime.get()] { runtime->request_exit(0); });
    const int code = QApplication::exec();
    quit_signals.reset();
    // A quit signal during a restart ends the program: the user, or the session that is ending, asked for that.
    restart = runtime->restart_requested() && !services::QuitSignals::received();
    runtime.reset();
    return code;
}

} // namespace

struct AppBuilder::Impl {
    detail::Handlers handlers;
    SetupHandler setup;
    PlatformFailure on_platform_failure;
};

AppBuilder::AppBuilder() : impl_(std::make_unique<Impl>()) {}
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::manage_any(std::type_index type, std::shared_ptr<void> value) {
    impl_->handlers.state[type] = std::move(value);
    return *this;
}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
    detail::ServiceStart service{std::move(plugin.name), {}};
    if (plugin.start) {
        service.start = plugin.start->run;
    }
    impl_->handlers.services.push_back(std::move(service));
    return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
    impl_->handlers.app_command = [handler = std::move(handler)](detail::Runtime& runtime,
                                                                 const std::shared_ptr<detail::WindowSlot>& caller,
                                                                 const PageOrigin& origin, RuntimeMessage message,
                                                                 const detail::Respond& respond) {
        AppHandle app(&runtime);
        Invoke invoke(message.cmd, message.bytes_payload ? Json() : std::move(message.payload), message.bytes_payload,
                      std::make_shared<Window>(caller), app, respond, origin);
        const bool known = handler && handler(invoke);
        if (!known && !invoke.answered()) {
            invoke.reject("Command " + message.cmd + " not found");
        }
    };
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHandler handler) {
    impl_->setup = std::move(handler);
    return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
    impl_->handlers.window_event = [handler = std::move(handler)](const std::shared_ptr<detail::WindowSlot>& slot,
                                                                  WindowEvent& event) {
        if (handler) {
            Window window(slot);
            handler(window, event);
        }
    };
    return *this;
}

AppBuilder& AppBuilder::on_platform_failure(std::function<void(const std::string& error)> handler) {
    impl_->on_platform_failure = std::move(handler);
    return *this;
}

std::expected<int, std::string> AppBuilder::run(AppContext context) {
    if (QCoreApplication::instance() != nullptr) {
        return std::unexpected("an application is already running in this process");
    }
    // From the first moment on: SIGTERM, SIGINT and SIGHUP quit the program as its own Quit does.
    services::QuitSignals::catch_signals();
#ifndef ORVANE_FRAMEWORK_DEVTOOLS
    // Developer tools are not part of this build, and neither is the engine's debugging endpoint.
    services::refuse_remote_debugging();
#endif
    ProcessArgs& args = process_args();
    // Taken now: after an update has swapped the file, /proc/self/exe names the deleted old one.
    std::error_code error;
    const auto executable = restart_target(std::filesystem::read_symlink("/proc/self/exe", error));

    // A second copy hands over before anything of the application, the display connection or the web engine
    // exists: all it needs is the socket of the running copy.
    std::unique_ptr<services::SingleInstance> instance;
    if (has_single_instance(impl_->handlers)) {
        instance = std::make_unique<services::SingleInstance>(QString::fromStdString(context.identity.identifier));
        if (!instance->hand_over_early(args.list, QDir::currentPath(),
                                       services::SingleInstance::launcher_activation_token())) {
            return 0;
        }
    }

    bool restart = false;
    const auto code = run_event_loop(std::move(context), std::move(impl_->handlers), std::move(impl_->setup), args,
                                     std::move(instance), std::move(impl_->on_platform_failure), restart);
    if (!code || !restart) {
        return code;
    }
    // Started only once the application and its web engine are gone, so the new copy finds the single-instance
    // channel and the engine's ports free.
    const QString program =
        executable.empty() ? QString::fromLocal8Bit(args.argv.front()) : QString::fromStdString(executable.string());
    if (!QProcess::startDetached(program, args.list.mid(1))) {
        return std::unexpected("cannot start " + program.toStdString());
    }
    return 0;
}

} // namespace orvane::framework
