#pragma once

#include "framework/app_context.hpp"
#include "framework/app_handle.hpp"
#include "framework/app_handlers.hpp"
#include "framework/detail/core/command.hpp"
#include "framework/detail/core/dispatch.hpp"
#include "framework/detail/core/event_hub.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/invoke.hpp"
#include "framework/plugins.hpp"
#include "framework/runtime_message.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

class QWebEngineProfile;

namespace orvane::framework::services {
class SingleInstance;
class DeepLinkService;
class GlobalShortcuts;
class Notifications;
class Opener;
} // namespace orvane::framework::services

namespace orvane::framework::detail {

class AssetSchemeHandler;
class DownloadSaver;
class PageBridge;

struct Handlers {
    InvokeHandler invoke;
    SetupHandler setup;
    WindowEventHandler window_event;
    std::vector<Plugin> plugins;
    // The framework commands pages may call, one row per key.
    CommandTable commands;
    std::map<std::type_index, std::shared_ptr<void>> state;
};

// Everything the running application owns. Lives on the event-loop thread for the duration of run().
class Runtime final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Runtime)

public:
    Runtime(AppContext context, Handlers handlers, QStringList args);
    ~Runtime() override;

    AppHandle handle() { return AppHandle(this); }
    const AppContext& context() const { return context_; }
    const Handlers& handlers() const { return handlers_; }
    const QStringList& args() const { return args_; }

    // Plugins in registration order. false: another copy runs and has taken over (exit 0).
    // `early`: the single-instance service that already found no running copy before the application existed.
    std::expected<bool, std::string> init_plugins(std::unique_ptr<services::SingleInstance> early = nullptr);
    bool has_plugin(const std::string& name) const;

    std::expected<std::shared_ptr<Window>, std::string> build_window(WindowConfig config);
    std::shared_ptr<WindowSlot> find_window(const std::string& label) const;
    std::vector<std::shared_ptr<WindowSlot>> window_slots() const { return windows_; }
    void window_event(const std::shared_ptr<WindowSlot>& slot, WindowEvent& event);
    // A window whose close went through: handles fail from now on, the label is free again.
    void window_closed(const std::shared_ptr<WindowSlot>& slot);
    void page_loaded(WindowHost& host, bool finished, const std::string& url);

    // Any thread; queued to the event-loop thread in call order.
    void post_emit(std::string event, Json payload, Audience audience);
    EventHub& events() { return events_; }

    void handle_message(PageBridge& bridge, const std::string& doc, const std::string& text);
    // A window's page now runs the document `doc`: the listeners and resources of its earlier documents go.
    void page_changed(PageBridge& bridge, const std::string& doc);
    // A window's page lost its renderer: its listeners and resources go now, before any new document announces
    // itself.
    void page_gone(PageBridge& bridge);
    // A window gave up loading its page again; its `on_page_stopped` hears of it.
    void page_stopped(WindowHost& host);

    std::expected<std::shared_ptr<Tray>, std::string> build_tray(TrayConfig config);
    std::shared_ptr<Tray> tray_by_id(const std::string& id) const;
    GlobalShortcuts& shortcuts();
    DeepLink& deep_link();
    services::Notifications* notifications() const { return notifications_.get(); }
    services::Opener* opener() const { return opener_.get(); }
    // What a facility keeps between calls (its own type), made on first use and dropped at shut-down before the
    // services it may hold on to.
    template <typename T, typename Make> T& facility_state(Make make) {
        auto& held = facility_state_[std::type_index(typeid(T))];
        if (!held) {
            held = std::static_pointer_cast<void>(std::shared_ptr<T>(make()));
        }
        return *std::static_pointer_cast<T>(held);
    }
    // What pages made: images, menus, tray icons.
    ResourceTable& resources() { return resources_; }

    // While a second start is handed over: its launcher's token goes with the windows shown or focused.
    void prepare_activation(WindowHost& host);

    void request_exit(int code);
    void request_restart();
    bool restart_requested() const { return restart_requested_; }
    // Closes every window and drops the services, so a new copy can take over the single-instance name.
    void shut_down();

private:
    QWebEngineProfile* profile_for(const std::optional<std::string>& user_agent);
    // Frees what the pages of a window made (all but `keep`), and takes down the menu bars they put up.
    void drop_pages(const std::string& label, const std::string& keep = {});
    void route(PageBridge& bridge, const std::string& doc, RuntimeMessage message);

    AppContext context_;
    Handlers handlers_;
    CommandRunner commands_;
    QStringList args_;
    EventHub events_;
    ResourceTable resources_;
    std::vector<std::shared_ptr<WindowSlot>> windows_;
    // Every window widget still alive, closed ones awaiting deletion included: all must go before the profiles.
    std::vector<QPointer<WindowHost>> hosts_;
    std::map<std::string, std::shared_ptr<Tray>> trays_;
    std::map<std::string, QWebEngineProfile*> profiles_;
    AssetSchemeHandler* scheme_handler_ = nullptr;
    QString page_script_;
    std::unique_ptr<services::SingleInstance> single_instance_;
    std::unique_ptr<services::DeepLinkService> deep_link_service_;
    std::unique_ptr<services::GlobalShortcuts> shortcut_service_;
    std::unique_ptr<services::Notifications> notifications_;
    std::unique_ptr<services::Opener> opener_;
    std::unique_ptr<DownloadSaver> downloads_;
    std::map<std::type_index, std::shared_ptr<void>> facility_state_;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    std::unique_ptr<DeepLink> deep_link_;
    bool restart_requested_ = false;
    QString activation_token_;
};

} // namespace orvane::framework::detail
