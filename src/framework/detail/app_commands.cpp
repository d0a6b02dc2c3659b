#include "framework/detail/command_args.hpp"
#include "framework/detail/facilities.hpp"
#include "framework/detail/page_call.hpp"
#include "framework/detail/resource_table.hpp"
#include "framework/detail/runtime.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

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

// A listener for the application events of mobile systems (the back button); no such event occurs here, so the
// registration is only kept for its removal, and goes with its page.
class AppListener final : public Resource {
public:
    AppListener(std::string event, std::uint64_t channel) : event(std::move(event)), channel(channel) {}
    std::string_view resource_kind() const override { return "listener"; }
    const std::string event;
    const std::uint64_t channel;
};

} // namespace

bool run_app_command(const PageCall& call) {
    const std::string& command = call.command;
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
        const auto added = call.runtime.resources().add(call.owner(), std::make_shared<AppListener>(*event, *handler));
        added ? call.ok() : call.fail(added.error());
    } else if (command == "plugin:app|remove_listener") {
        const auto event = string_arg(call.args, "event");
        const auto channel = id_arg(call.args, "channelId");
        if (!event || !channel) {
            return call.fail(!event ? event.error() : channel.error()), true;
        }
        for (const auto& [rid, listener] : call.runtime.resources().all<AppListener>(call.owner())) {
            if (listener->event == *event && listener->channel == *channel) {
                call.runtime.resources().close(call.owner(), rid);
                break;
            }
        }
        call.ok();
    } else {
        return false;
    }
    return true;
}

} // namespace orvane::framework::detail
