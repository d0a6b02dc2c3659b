/*
 * Builds the Plugin values a program registers, each pairing a name with a start function run
 * against the runtime. Single instance and global shortcut set up a service state on the runtime
 * and connect its Qt signal to the program's handler, building an AppHandle for each event. Dialog
 * starts nothing, and the rest use the framework's detail start functions.
 */
#include "framework/plugins.hpp"

#include "framework/app_handle.hpp"
#include "framework/detail/adapters/plugin_start.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/services/global_shortcuts.hpp"
#include "framework/services/single_instance.hpp"
#include "framework/services/string_lists.hpp"

#include <QDir>
#include <utility>

namespace orvane::framework::plugins {

using services::to_strings;

namespace {

std::uint32_t from_qt(Qt::KeyboardModifiers modifiers) {
    // Each Qt modifier flag present sets the matching bit of the framework's own set, so
    // Ctrl+Shift yields ModShift | ModControl.
    std::uint32_t out = 0;
    const auto add = [&](Qt::KeyboardModifier qt, std::uint32_t ours) {
        if (modifiers.testFlag(qt)) {
            out |= ours;
        }
    };
    add(Qt::ShiftModifier, ModShift);
    add(Qt::ControlModifier, ModControl);
    add(Qt::AltModifier, ModAlt);
    add(Qt::MetaModifier, ModSuper);
    return out;
}

std::expected<bool, std::string> nothing_to_start(detail::Runtime&) {
    return true;
}

} // namespace

Plugin single_instance(SecondInstanceHandler handler) {
    return detail::make_plugin(
        "single-instance",
        [handler = std::move(handler)](detail::Runtime& runtime) -> std::expected<bool, std::string> {
            // Found already when the program made sure, before the application existed, that no copy runs.
            auto* instance = runtime.find_state<services::SingleInstance>();
            if (instance != nullptr) {
                instance->listen_as_primary();
            } else {
                // Otherwise the state is created here, keyed by the app's identifier, and acquire
                // decides using this process's arguments and working directory. When it does not
                // succeed, start ends with the value false rather than an error.
                instance = &runtime.facility_state<services::SingleInstance>([&runtime] {
                    return std::make_unique<services::SingleInstance>(
                        QString::fromStdString(runtime.context().identity.identifier));
                });
                if (!instance->acquire(runtime.args(), QDir::currentPath())) {
                    return false;
                }
            }
            // The runtime is the connection's context, so the handler stops being called once the
            // runtime is destroyed.
            QObject::connect(instance, &services::SingleInstance::secondInstance, &runtime,
                             [&runtime, handler](const QStringList& args, const QString& cwd, const QString& token) {
                                 // An empty handler leaves the activation token untouched.
                                 if (!handler) {
                                     return;
                                 }
                                 // The second copy's token is set only while the handler runs and
                                 // is cleared after it, so it applies just to what the handler
                                 // does.
                                 runtime.set_activation_token(token);
                                 AppHandle app(&runtime);
                                 handler(app, to_strings(args), cwd.toStdString());
                                 runtime.set_activation_token({});
                             });
            return true;
        });
}

Plugin opener() {
    return detail::make_plugin("opener", detail::start_opener);
}

Plugin notification() {
    return detail::make_plugin("notification", detail::start_notifications);
}

Plugin dialog() {
    // Dialogs need no state; the commands open them on demand.
    return detail::make_plugin("dialog", nothing_to_start);
}

Plugin deep_link() {
    return detail::make_plugin("deep-link", detail::start_deep_link);
}

Plugin updater() {
    return detail::make_plugin("updater", detail::start_updater);
}

Plugin global_shortcut(ShortcutHandler handler) {
    return detail::make_plugin(
        "global-shortcut",
        [handler = std::move(handler)](detail::Runtime& runtime) -> std::expected<bool, std::string> {
            auto& service =
                runtime.facility_state<services::GlobalShortcuts>([] { return services::make_global_shortcuts(); });
            // The handler gets modifiers translated by from_qt, the key code as text and the
            // shortcut's id, with a press mapped to Pressed and a release to Released.
            QObject::connect(&service, &services::GlobalShortcuts::triggered, &runtime,
                             [&runtime, handler](const services::Shortcut& fired, bool pressed) {
                                 if (!handler) {
                                     return;
                                 }
                                 AppHandle app(&runtime);
                                 const Shortcut shortcut{from_qt(fired.modifiers), fired.code.toStdString(), fired.id};
                                 handler(app, shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released);
                             });
            return true;
        });
}

} // namespace orvane::framework::plugins
