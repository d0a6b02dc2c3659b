/*
 * Builds the "app" command table. Identity answers come from the runtime's context. The install
 * kind is worked out from the environment and the dpkg database. The framework version is Qt's
 * runtime version. App event listeners are kept as resources owned by the calling page, so they
 * can be removed later.
 */
#include "base/package_owner.hpp"
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/page_listener.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace orvane::framework::detail {

namespace {

// How the running copy was installed: "appimage" when started from an AppImage, "deb" when a Debian package
// owns the executable, otherwise null (a build run in place).
Json bundle_type() {
    // Resolving symlinks lets the prefix test below compare the real executable path with APPDIR.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!qEnvironmentVariable("APPIMAGE").isEmpty() && !qEnvironmentVariable("APPDIR").isEmpty() &&
        executable.startsWith(qEnvironmentVariable("APPDIR"))) {
        return "appimage";
    }
    // Reached when the program was not started from an AppImage. The dpkg information directory is
    // checked for the orvane-desktop package listing this executable.
    if (base::listed_by_package(QFile::encodeName(executable).toStdString(), "/var/lib/dpkg/info", "orvane-desktop")) {
        return "deb";
    }
    return Json();
}

// The first bad argument decides the failure message, with event checked before handler.
void register_listener(const PageCall& call) {
    const auto event = string_arg(call.args, "event");
    const auto handler = channel_arg(call.args, "handler");
    if (!event || !handler) {
        return call.fail(!event ? event.error() : handler.error());
    }
    // The application events of mobile systems (the back button) never occur here: the registration is only kept
    // for its removal, and goes with its page.
    const auto added = call.runtime.resources().add(
        call.owner(), std::make_shared<PageListener>("app", call.bridge, call.doc, *event, *handler));
    added ? call.ok() : call.fail(added.error());
}

// Only the first listener that matches event and channel is closed. When none matches, the call
// still succeeds.
void remove_listener(const PageCall& call) {
    const auto event = string_arg(call.args, "event");
    const auto channel = id_arg(call.args, "channelId");
    if (!event || !channel) {
        return call.fail(!event ? event.error() : channel.error());
    }
    // Listeners are listed only under the caller's owner, so another page's listeners are never
    // touched.
    for (const auto& [rid, listener] : call.runtime.resources().all<PageListener>(call.owner())) {
        if (listener->is("app") && listener->event == *event && listener->channel == *channel) {
            call.runtime.resources().close(call.owner(), rid);
            break;
        }
    }
    call.ok();
}

} // namespace

// supports_multiple_windows is always true. framework_version reports the Qt version in use at run
// time.
CommandTable app_commands() {
    return rows("app", {
                           {"version", [](const PageCall& c) { c.ok(c.runtime.context().identity.version); }},
                           {"name", [](const PageCall& c) { c.ok(c.runtime.context().identity.product_name); }},
                           {"identifier", [](const PageCall& c) { c.ok(c.runtime.context().identity.identifier); }},
                           {"supports_multiple_windows", [](const PageCall& c) { c.ok(true); }},
                           {"bundle_type", [](const PageCall& c) { c.ok(bundle_type()); }},
                           {"framework_version", [](const PageCall& c) { c.ok(std::string(qVersion())); }},
                           {"register_listener", register_listener},
                           {"remove_listener", remove_listener},
                       });
}

} // namespace orvane::framework::detail
