/*
 * Sets up the platform services the program listed, by name, in list order, and wires each
 * service's Qt signal to the application's handler or to the event hub. Single instance either
 * adopts an instance made before the runtime or tries to take the instance name itself; losing to
 * a running copy ends setup with false. Deep links of this launch are announced once at setup. An
 * unknown name ends setup with an error, leaving later plugins unset.
 */
#include "framework/detail/core/runtime.hpp"
#include "framework/services/deep_link.hpp"
#include "framework/services/global_shortcuts.hpp"
#include "framework/services/notifications.hpp"
#include "framework/services/opener.hpp"
#include "framework/services/single_instance.hpp"

#include <QDir>

namespace orvane::framework::detail {

namespace {

std::vector<std::string> to_strings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& item : list) {
        out.push_back(item.toStdString());
    }
    return out;
}

// Maps Qt modifier flags onto the framework's bits, the inverse of to_qt_modifiers; Shift with
// Control gives ModShift | ModControl, and other Qt flags are dropped.
std::uint32_t from_qt(Qt::KeyboardModifiers modifiers) {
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

} // namespace

std::expected<bool, std::string> Runtime::init_plugins(std::unique_ptr<services::SingleInstance> early) {
    for (const Plugin& plugin : handlers_.plugins) {
        if (plugin.name == "single-instance") {
            // An instance made earlier already holds the name, so it only starts listening for
            // later copies.
            if (early) {
                single_instance_ = std::move(early);
                single_instance_->listen_as_primary();
            } else {
                single_instance_ =
                    std::make_unique<services::SingleInstance>(QString::fromStdString(context_.identity.identifier));
                // false means another copy took over this launch; plugins after this one are not
                // set up.
                if (!single_instance_->acquire(args_, QDir::currentPath())) {
                    return false;
                }
            }
            connect(single_instance_.get(), &services::SingleInstance::secondInstance, this,
                    [this, handler = plugin.on_second_instance](const QStringList& args, const QString& cwd,
                                                                const QString& token) {
                        if (!handler) {
                            return;
                        }
                        // The launcher's token is set only while the handler runs, so windows the
                        // handler shows or focuses carry it, and cleared afterwards.
                        activation_token_ = token;
                        AppHandle app = handle();
                        handler(app, to_strings(args), cwd.toStdString());
                        activation_token_.clear();
                    });
        } else if (plugin.name == "deep-link") {
            const auto& schemes = context_.plugins.deep_link_schemes;
            // Only the first configured scheme is used; none gives an empty scheme.
            const QString scheme = schemes.empty() ? QString() : QString::fromStdString(schemes.front());
            // mid(1) leaves out the program path, keeping only the launch arguments.
            deep_link_service_ = std::make_unique<services::DeepLinkService>(scheme, args_.mid(1));
            connect(deep_link_service_.get(), &services::DeepLinkService::newUrls, this,
                    [this](const QStringList& urls) {
                        events_.deliver(resources_, context_, kDeepLinkNewUrlEvent, Json(to_strings(urls)), {});
                    });
            // Links of this launch are announced now, before any listener exists; a later listener asks
            // get_current() for them.
            deep_link_service_->announce(deep_link_service_->current());
        } else if (plugin.name == "global-shortcut") {
            shortcut_service_ = services::make_global_shortcuts();
            connect(shortcut_service_.get(), &services::GlobalShortcuts::triggered, this,
                    [this, handler = plugin.on_shortcut](const services::Shortcut& fired, bool pressed) {
                        if (!handler) {
                            return;
                        }
                        AppHandle app = handle();
                        // The shortcut id passes through as the service reported it.
                        const Shortcut shortcut{from_qt(fired.modifiers), fired.code.toStdString(), fired.id};
                        handler(app, shortcut, pressed ? ShortcutState::Pressed : ShortcutState::Released);
                    });
        } else if (plugin.name == "notification") {
            notifications_ =
                std::make_unique<services::Notifications>(QString::fromStdString(context_.identity.product_name));
        } else if (plugin.name == "opener") {
            // Opening is allowed only when a scope function exists and it accepts the URL's
            // encoded form.
            opener_ = std::make_unique<services::Opener>([this](const QUrl& url) {
                return context_.opener_scope && context_.opener_scope(url.toEncoded().toStdString());
            });
        } else if (plugin.name == "updater") {
            // The updater facility makes its worker when first asked.
        } else if (plugin.name == "dialog") {
            // Dialogs need no state; the commands open them on demand.
        } else {
            return std::unexpected("unknown plugin `" + plugin.name + "`");
        }
    }
    return true;
}

} // namespace orvane::framework::detail
