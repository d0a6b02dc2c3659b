#pragma once

#include "framework/app_context.hpp"
#include "framework/detail/core/command.hpp"
#include "framework/detail/core/command_runner.hpp"
#include "framework/detail/core/event_hub.hpp"
#include "framework/detail/core/loop_post.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/service_start.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/runtime_message.hpp"
#include "framework/tray.hpp"
#include "framework/window_config.hpp"
#include "framework/window_event.hpp"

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
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

class QWebEngineProfile;

namespace orvane::framework::detail {

class AnswerWorker;
class AssetSchemeHandler;
class MessageReader;
class DownloadSaver;
class PageBridge;

// What the application gave, called through adapters of the public layer: the core makes no handle of its own.
struct Handlers {
    // A command of the application's own (no "plugin:" prefix) from the window `caller`, whose page has `origin`,
    // answered through `respond`. Without it, every such command is unknown.
    std::function<void(Runtime&, const std::shared_ptr<WindowSlot>& caller, const PageOrigin& origin, RuntimeMessage,
                       const Respond& respond)>
        app_command;
    std::function<void(const std::shared_ptr<WindowSlot>&, WindowEvent&)> window_event;
    // Call the page handlers a window was built with on that window.
    std::function<void(const PageLoadHandler&, const std::shared_ptr<WindowSlot>&, const PageLoadEvent&)> page_load;
    std::function<void(Runtime&, const PageStoppedHandler&, const std::shared_ptr<WindowSlot>&)> page_stopped;
    // The services the program registered, in registration order.
    std::vector<ServiceStart> services;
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

    const AppContext& context() const { return context_; }
    const Handlers& handlers() const { return handlers_; }
    const QStringList& args() const { return args_; }

    // Starts the registered services in registration order. false: another copy runs and has taken over (exit 0).
    std::expected<bool, std::string> start_services();
    bool has_service(std::string_view name) const;

    std::expected<std::shared_ptr<WindowSlot>, std::string> build_window(WindowConfig config);
    std::shared_ptr<WindowSlot> find_window(const std::string& label) const;
    std::vector<std::shared_ptr<WindowSlot>> window_slots() const { return windows_; }
    void window_event(const std::shared_ptr<WindowSlot>& slot, WindowEvent& event);
    // A window whose close went through: handles fail from now on, the label is free again.
    void window_closed(const std::shared_ptr<WindowSlot>& slot);
    void page_loaded(WindowHost& host, bool finished, const std::string& url);

    // Any thread; queued to the event-loop thread in call order, dropped once the runtime shuts down. `sent`: see
    // `EventHub::deliver`.
    void post_emit(std::string event, Json payload, Audience audience, std::function<void()> sent = {});
    // Event-loop thread: the event reaches its audience now.
    void deliver_emit(const std::string& event, Json payload, const Audience& audience,
                      std::function<void()> sent = {});
    // How other threads reach the event-loop thread while this runtime lives: closed when it shuts down.
    const std::shared_ptr<LoopPost>& posts() const { return posts_; }
    EventHub& events() { return events_; }

    // A page's message, decoded (on the event loop or on the message reader). What is left of it afterwards is the
    // caller's to free.
    void handle_message(PageBridge& bridge, const std::string& doc,
                        std::expected<RuntimeMessage, MessageError>&& decoded);
    // Reads big messages and decodes pictures away from the event loop.
    MessageReader& message_reader();
    // Writes big answers and events away from the event loop, one in memory at a time.
    AnswerWorker& answer_worker();
    // A window's page now runs the document `doc`: the listeners and resources of its earlier documents go.
    void page_changed(PageBridge& bridge, const std::string& doc);
    // A window's page lost its renderer: its listeners and resources go now, before any new document announces
    // itself.
    void page_gone(PageBridge& bridge);
    // A window gave up loading its page again; its `on_page_stopped` hears of it.
    void page_stopped(WindowHost& host);

    // false: the id is taken.
    bool add_tray(std::shared_ptr<Tray> tray);
    std::shared_ptr<Tray> tray_by_id(const std::string& id) const;
    // What a service keeps (its own type), made on first use. Shut-down drops the states in the reverse order of
    // their making, so a state goes before the states it was made from.
    template <typename T, typename Make> T& facility_state(Make make) {
        if (T* found = find_state<T>()) {
            return *found;
        }
        auto made = std::shared_ptr<T>(make());
        facility_state_.emplace_back(std::type_index(typeid(T)), made);
        return *made;
    }
    // The state of type T, or null when nothing made it.
    template <typename T> T* find_state() const {
        for (const auto& [type, held] : facility_state_) {
            if (type == std::type_index(typeid(T))) {
                return static_cast<T*>(held.get());
            }
        }
        return nullptr;
    }
    // Runs on every web profile the runtime makes, before any page of it loads.
    void add_profile_setup(std::function<void(QWebEngineProfile&)> setup) {
        profile_setups_.push_back(std::move(setup));
    }
    // A script (a resource path) that joins the one injected into every page; only before the first window.
    void add_page_script(QString resource) { page_scripts_.push_back(std::move(resource)); }
    DownloadSaver& downloads();
    // What pages made: images, menus, tray icons.
    ResourceTable& resources() { return resources_; }

    // While a second start is handed over: its launcher's token goes with the windows shown or focused.
    void prepare_activation(WindowHost& host);
    void set_activation_token(QString token) { activation_token_ = std::move(token); }

    void request_exit(int code);
    void request_restart();
    bool restart_requested() const { return restart_requested_; }
    // Closes every window and drops the services, so a new copy can take over the single-instance name.
    void shut_down();

private:
    QWebEngineProfile* profile_for(const std::optional<std::string>& user_agent);
    // Frees what the pages of a window made (all but `keep`), and takes down what they showed app-wide.
    void drop_pages(const std::string& label, const std::string& keep = {});
    void route(PageBridge& bridge, const std::string& doc, RuntimeMessage& message);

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
    QStringList page_scripts_;
    QString page_script_;
    std::vector<std::function<void(QWebEngineProfile&)>> profile_setups_;
    std::unique_ptr<DownloadSaver> downloads_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> facility_state_;
    bool restart_requested_ = false;
    QString activation_token_;
    std::shared_ptr<LoopPost> posts_;
};

} // namespace orvane::framework::detail
