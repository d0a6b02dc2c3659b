#include "framework/detail/command_args.hpp"
#include "framework/detail/page_call.hpp"
#include "framework/detail/runtime.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <set>

namespace orvane::framework::detail {

namespace {

// How the running copy was installed: "appimage" when started from an AppImage, "deb" when a Debian package
// owns the executable, otherwise null (a build run in place).
Json bundle_type() {
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!qEnvironmentVariable("APPIMAGE").isEmpty() && !qEnvironmentVariable("APPDIR").isEmpty() &&
        executable.startsWith(qEnvironmentVariable("APPDIR"))) {
        return "appimage";
    }
    QFile list(QStringLiteral("/var/lib/dpkg/info/orvane-desktop.list"));
    if (list.open(QIODevice::ReadOnly)) {
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            if (!line.isEmpty() && QFileInfo(line).canonicalFilePath() == executable) {
                return "deb";
            }
        }
    }
    return Json();
}

// Listeners for the application events of mobile systems (the back button); no such event occurs here, so
// the registrations are only kept for their removal.
std::set<std::pair<std::string, std::uint64_t>>& app_listeners() {
    static std::set<std::pair<std::string, std::uint64_t>> listeners;
    return listeners;
}

} // namespace

bool run_app_command(const PageCall& call, const std::string& command) {
    if (command == "plugin:app|bundle_type") {
        call.ok(bundle_type());
    } else if (command == "plugin:app|framework_version") {
        call.ok(std::string(qVersion()));
    } else if (command == "plugin:app|register_listener") {
        const auto event = string_arg(call.args, "event");
        const auto handler = channel_arg(call.args, "handler");
        if (!event || !handler) {
            return call.fail(!event ? event.error() : handler.error()), true;
        }
        app_listeners().emplace(*event, *handler);
        call.ok();
    } else if (command == "plugin:app|remove_listener") {
        const auto event = string_arg(call.args, "event");
        const auto channel = id_arg(call.args, "channelId");
        if (!event || !channel) {
            return call.fail(!event ? event.error() : channel.error()), true;
        }
        app_listeners().erase({*event, *channel});
        call.ok();
    } else {
        return false;
    }
    return true;
}

} // namespace orvane::framework::detail
