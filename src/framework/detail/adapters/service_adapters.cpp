/*
 * Implements the public Tray, GlobalShortcuts and DeepLink interfaces over the Qt-based services.
 * Each adapter converts std::string to QString going in and turns QString errors back into
 * std::string. The three factory functions at the end are how AppHandle obtains them. TrayAdapter
 * holds its services::TrayIcon by value, so the icon lives exactly as long as the adapter's
 * shared_ptr.
 */
#include "framework/detail/adapters/service_adapters.hpp"

#include "framework/deep_link.hpp"
#include "framework/detail/core/image_icon.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/shortcut_keys.hpp"
#include "framework/services/deep_link.hpp"
#include "framework/services/global_shortcuts.hpp"
#include "framework/services/tray_icon.hpp"

#include <QIcon>

namespace orvane::framework::detail {

namespace {

class TrayAdapter final : public Tray {
public:
    // The TrayIcon is constructed from the tray's id, converted to QString.
    explicit TrayAdapter(std::string id) : id_(std::move(id)), icon_(QString::fromStdString(id_)) {}

    // The menu, then the icon, then the handlers are set up, and show() comes last. Any failing
    // step returns before the icon is shown. The handlers capture a copy of the AppHandle.
    std::expected<void, std::string> init(AppHandle app, TrayConfig config) {
        QList<services::TrayMenuItem> items;
        for (const auto& item : config.menu) {
            items.push_back({QString::fromStdString(item.id), QString::fromStdString(item.text), item.enabled});
        }
        if (auto menu = icon_.set_menu(items); !menu) {
            return std::unexpected(menu.error().toStdString());
        }
        if (config.icon) {
            if (auto result = set_icon(config.icon); !result) {
                return result;
            }
        }
        if (config.on_menu_event) {
            QObject::connect(&icon_, &services::TrayIcon::menuItemTriggered,
                             [app, handler = config.on_menu_event](const QString& item) mutable {
                                 handler(app, item.toStdString());
                             });
        }
        if (config.on_icon_event) {
            // Only a left click is forwarded, always reported as Click, Left, Up.
            QObject::connect(&icon_, &services::TrayIcon::leftClicked, [app, handler = config.on_icon_event]() mutable {
                handler(app, TrayIconEvent{TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left,
                                           TrayIconEvent::ButtonState::Up});
            });
        }
        icon_.show();
        return {};
    }

    const std::string& id() const override { return id_; }

    std::expected<void, std::string> set_tooltip(const std::optional<std::string>& tooltip) override {
        icon_.set_tooltip(tooltip ? QString::fromStdString(*tooltip) : QString());
        return {};
    }

    std::expected<void, std::string> set_icon(const std::optional<Image>& icon) override {
        // The pixel buffer must hold width*height*4 bytes; 16x16 needs 1024. The cast on the first
        // factor makes the product std::size_t. An empty optional clears the icon with a null
        // QIcon.
        if (icon && (icon->width == 0 || icon->height == 0 ||
                     icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4)) {
            return std::unexpected("tray icon image has an invalid size");
        }
        icon_.set_icon(icon ? icon_from(to_qimage(*icon)) : QIcon());
        return {};
    }

    std::expected<void, std::string> set_visible(bool visible) override {
        visible ? icon_.show() : icon_.hide();
        return {};
    }

private:
    std::string id_;
    services::TrayIcon icon_;
};

class ShortcutsAdapter final : public GlobalShortcuts {
public:
    // service may be null; every method checks it before use.
    explicit ShortcutsAdapter(services::GlobalShortcuts* service) : service_(service) {}

    std::expected<void, std::string> register_shortcut(const Shortcut& shortcut,
                                                       const std::string& description = {}) override {
        if (service_ == nullptr) {
            return std::unexpected("the global-shortcut service is not registered");
        }
        // A shortcut the service cannot represent is reported through the conversion's error text.
        auto made = to_service_shortcut(shortcut);
        if (!made) {
            return std::unexpected(made.error().toStdString());
        }
        if (auto registered = service_->register_shortcut(*made, QString::fromStdString(description)); !registered) {
            return std::unexpected(registered.error().toStdString());
        }
        return {};
    }

    std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override {
        if (service_ == nullptr) {
            return std::unexpected("the global-shortcut service is not registered");
        }
        auto made = to_service_shortcut(shortcut);
        if (!made) {
            return std::unexpected(made.error().toStdString());
        }
        // The service's own outcome is not checked, so this succeeds once the conversion succeeds.
        service_->unregister_shortcut(*made);
        return {};
    }

    bool is_registered(const Shortcut& shortcut) const override {
        if (service_ == nullptr) {
            return false;
        }
        auto made = to_service_shortcut(shortcut);
        // A shortcut that fails to convert counts as not registered.
        return made && service_->is_registered(*made);
    }

private:
    services::GlobalShortcuts* service_;
};

class DeepLinkAdapter final : public DeepLink {
public:
    DeepLinkAdapter(Runtime& runtime, services::DeepLinkService* service) : runtime_(runtime), service_(service) {}

    std::optional<std::vector<std::string>> get_current() const override {
        // An empty list of current links gives std::nullopt rather than an empty vector.
        if (service_ == nullptr || service_->current().isEmpty()) {
            return std::nullopt;
        }
        std::vector<std::string> links;
        for (const auto& link : service_->current()) {
            links.push_back(link.toStdString());
        }
        return links;
    }

    void on_open_url(std::function<void(const Json& payload)> handler) override {
        // This is the same registry AppHandle::listen adds to, keyed by kDeepLinkNewUrlEvent.
        runtime_.events().add_native_listener(kDeepLinkNewUrlEvent, std::move(handler));
    }

private:
    Runtime& runtime_;
    services::DeepLinkService* service_;
};

} // namespace

std::expected<std::shared_ptr<Tray>, std::string> make_tray(AppHandle app, TrayConfig config) {
    // The id is copied here because config is moved into init on the next line.
    auto tray = std::make_shared<TrayAdapter>(config.id);
    // On failure the shared_ptr is dropped, which destroys the TrayIcon that was partly set up.
    if (auto result = tray->init(app, std::move(config)); !result) {
        return std::unexpected(result.error());
    }
    return tray;
}

std::unique_ptr<GlobalShortcuts> make_shortcuts(services::GlobalShortcuts* service) {
    return std::make_unique<ShortcutsAdapter>(service);
}

std::unique_ptr<DeepLink> make_deep_link(Runtime& runtime, services::DeepLinkService* service) {
    return std::make_unique<DeepLinkAdapter>(runtime, service);
}

} // namespace orvane::framework::detail
