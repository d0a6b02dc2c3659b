/*
 * Owns what the running application holds on the event-loop thread: windows, web profiles, trays,
 * downloads, service state and event delivery. build_window checks a config, resolves its URL,
 * takes or makes the web profile for its user agent, and pairs a new WindowHost with a WindowSlot
 * that handlers keep. The page and window callbacks free, through the ResourceTable and keyed by
 * window label, what a window's earlier documents made. Other threads reach the loop through
 * posts_, which queue into deliver_emit. shut_down tears things down in a fixed order: posts
 * closed first, window widgets before the profiles they use, service states last-made first.
 */
#include "framework/detail/core/runtime.hpp"

#include "base/remove_tree.hpp"
#include "framework/detail/core/asset_scheme.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/page_script.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/download_saver.hpp"
#include "framework/page_origin.hpp"
#include "framework/services/activation.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace orvane::framework::detail {

// Members are initialised in declaration order, and handlers_ is declared before commands_, so
// commands_ reads the table already moved into handlers_.
Runtime::Runtime(AppContext context, Handlers handlers, QStringList args)
    : context_(std::move(context)), handlers_(std::move(handlers)), commands_(handlers_.commands),
      args_(std::move(args)), posts_(std::make_shared<LoopPost>()) {}

Runtime::~Runtime() {
    shut_down();
}

// Stops at the first service that has no start, fails or answers false, and passes that result up
// unchanged; the services after it never start. An empty list gives true.
std::expected<bool, std::string> Runtime::start_services() {
    for (const auto& service : handlers_.services) {
        if (!service.start) {
            return std::unexpected("unknown plugin `" + service.name + "`");
        }
        auto started = service.start(*this);
        if (!started || !*started) {
            return started;
        }
    }
    return true;
}

// Matches by name alone, whether or not the entry has a start.
bool Runtime::has_service(std::string_view name) const {
    return std::ranges::any_of(handlers_.services, [&](const ServiceStart& s) { return s.name == name; });
}

// Made on first use and owned here rather than by a Qt parent, so shut_down decides when it goes.
DownloadSaver& Runtime::downloads() {
    if (!downloads_) {
        downloads_ = std::make_unique<DownloadSaver>(nullptr);
    }
    return *downloads_;
}

// A slot whose host was cleared belongs to a closed window and does not count, so its label reads
// as free.
std::shared_ptr<WindowSlot> Runtime::find_window(const std::string& label) const {
    for (const auto& slot : windows_) {
        if (slot->label == label && slot->host) {
            return slot;
        }
    }
    return nullptr;
}

// Profiles are cached by agent text, with no agent keyed as the empty string; the first call for a
// key makes the profile, later calls return it.
QWebEngineProfile* Runtime::profile_for(const std::optional<std::string>& user_agent) {
    const std::string key = user_agent.value_or("");
    if (const auto found = profiles_.find(key); found != profiles_.end()) {
        return found->second;
    }
    // One persistent profile per user agent: windows with the same agent share cookies and storage.
    QString name = QStringLiteral("default");
    // The name is "ua-" plus the first 16 hex digits of the agent's SHA-256, so the same agent
    // gets the same name, and the same storage, on every run.
    if (user_agent) {
        name =
            QStringLiteral("ua-") +
            QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(16));
    }
    // The engine's own place for a named profile, made explicit so that what is wiped below is what it uses.
    const QString storage =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QtWebEngine/") + name;
    // Service workers are not kept from one run to the next. A registered worker answers its origin's pages before
    // the network does, so one injected script or tampered response would otherwise hold the console windows for
    // good, past any fix on the server. Wiped before the engine opens the profile; within a run they work as usual.
    // Whatever stands at that name goes, and nothing it links to: the folder is the engine's, its targets are not.
    base::remove_tree(QFile::encodeName(storage + QStringLiteral("/Service Worker")).toStdString());
    // Parented to the runtime, but shut_down deletes it itself once every window widget is gone.
    auto* profile = new QWebEngineProfile(name, this);
    profile->setPersistentStoragePath(storage);
    // Also the default of every page made later in this profile.
    profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    if (user_agent) {
        profile->setHttpUserAgent(QString::fromStdString(*user_agent));
    }
    // Parented to the profile, so it lives exactly as long as the profile that serves kAppScheme
    // through it.
    auto* handler = new AssetSchemeHandler(context_.assets, context_.csp, profile);
    profile->installUrlSchemeHandler(QByteArray(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())), handler);
    // Setups run before the profile is returned, so before any page of it loads.
    for (const auto& setup : profile_setups_) {
        setup(*profile);
    }
    downloads().watch(profile);
    profiles_.emplace(key, profile);
    return profile;
}

std::expected<std::shared_ptr<WindowSlot>, std::string> Runtime::build_window(WindowConfig config) {
    if (config.label.empty()) {
        return std::unexpected("a window label must not be empty");
    }
    if (find_window(config.label)) {
        return std::unexpected("a window with label `" + config.label + "` already exists");
    }
    QUrl url;
    if (config.url.kind == WebviewUrl::Kind::External) {
        url = QUrl(QString::fromStdString(config.url.value));
        if (!url.isValid() || url.isRelative()) {
            return std::unexpected("invalid window URL `" + config.url.value + "`");
        }
    } else {
        std::string path = config.url.value;
        while (!path.empty() && path.front() == '/') {
            path.erase(path.begin());
        }
        url = QUrl(QStringLiteral("%1://%2/%3")
                       .arg(QString::fromUtf8(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())),
                            QString::fromUtf8(kAppHost.data(), static_cast<qsizetype>(kAppHost.size())),
                            QString::fromStdString(path)));
        if (!url.isValid()) {
            return std::unexpected("invalid app path `" + config.url.value + "`");
        }
    }
    // Built once, for the first window; once non-empty it is reused, so page scripts added
    // afterwards join no page.
    if (page_script_.isEmpty()) {
        page_script_ = page_script(page_scripts_);
    }
    // find_window skips slots without a host, so a closed window's slot may still stand under this
    // label; it goes before the new one is listed.
    std::erase_if(windows_, [&](const auto& slot) { return slot->label == config.label; });
    auto slot = std::make_shared<WindowSlot>(WindowSlot{config.label, nullptr, this});
    auto* host = new WindowHost(*this, slot, config, profile_for(config.user_agent), page_script_);
    slot->host = host;
    windows_.push_back(slot);
    // Only widgets already deleted are pruned; closed ones awaiting deletion stay so shut_down can
    // still delete them before the profiles.
    std::erase_if(hosts_, [](const QPointer<WindowHost>& alive) { return alive.isNull(); });
    hosts_.emplace_back(host);
    // The page starts loading before the window is shown; a window that is not visible is not
    // focused either.
    host->load(url);
    if (config.visible) {
        host->show();
        if (config.focused) {
            host->activateWindow();
        }
    }
    return slot;
}

void Runtime::window_event(const std::shared_ptr<WindowSlot>& slot, WindowEvent& event) {
    if (handlers_.window_event) {
        handlers_.window_event(slot, event);
    }
}

// The host is cleared first, so any holder of this slot sees the window as gone; an empty keep
// drops every document's resources.
void Runtime::window_closed(const std::shared_ptr<WindowSlot>& slot) {
    slot->host = nullptr;
    std::erase(windows_, slot);
    drop_pages(slot->label);
}

// Resources of the window's other documents go; those keyed to the current document stay.
void Runtime::page_changed(PageBridge& bridge, const std::string& doc) {
    if (const auto slot = bridge.window_slot()) {
        drop_pages(slot->label, page_key(slot->label, doc));
    }
}

// Nothing is kept, as no document of the old renderer survives.
void Runtime::page_gone(PageBridge& bridge) {
    // Its listeners are resources of its pages, and go with them.
    bridge.forget_document();
    if (const auto slot = bridge.window_slot()) {
        drop_pages(slot->label);
    }
}

// Finds the slot that still points at this host; a host without a handler or without a listed slot
// is ignored.
void Runtime::page_stopped(WindowHost& host) {
    if (!host.page_stopped_handler()) {
        return;
    }
    for (const auto& slot : windows_) {
        if (slot->host.data() == &host) {
            handlers_.page_stopped(*this, host.page_stopped_handler(), slot);
            return;
        }
    }
}

void Runtime::drop_pages(const std::string& label, const std::string& keep) {
    resources_.drop_window(label, keep);
}

// Same lookup as page_stopped; `finished` picks Finished over Started.
void Runtime::page_loaded(WindowHost& host, bool finished, const std::string& url) {
    if (!host.page_load_handler()) {
        return;
    }
    for (const auto& slot : windows_) {
        if (slot->host.data() == &host) {
            handlers_.page_load(
                host.page_load_handler(), slot,
                PageLoadEvent{finished ? PageLoadEvent::Kind::Finished : PageLoadEvent::Kind::Started, url});
            return;
        }
    }
}

// The payload sits behind a shared_ptr so that copying the queued callable shares it instead of
// copying the JSON; the callable moves it out when it runs.
void Runtime::post_emit(std::string event, Json payload, Audience audience, std::function<void()> sent) {
    posts_->post([this, event = std::move(event), payload = std::make_shared<Json>(std::move(payload)),
                  audience = std::move(audience), sent = std::move(sent)]() mutable {
        deliver_emit(event, std::move(*payload), audience, std::move(sent));
    });
}

void Runtime::deliver_emit(const std::string& event, Json payload, const Audience& audience,
                           std::function<void()> sent) {
    // Large answers may go through the answer worker, which is made on demand.
    events_.deliver(resources_, context_, event, std::move(payload), audience, &answer_worker(), std::move(sent));
}

// false leaves the tray already under that id in place; the new one is dropped.
bool Runtime::add_tray(std::shared_ptr<Tray> tray) {
    const std::string id = tray->id();
    return trays_.emplace(id, std::move(tray)).second;
}

std::shared_ptr<Tray> Runtime::tray_by_id(const std::string& id) const {
    const auto found = trays_.find(id);
    return found == trays_.end() ? nullptr : found->second;
}

void Runtime::prepare_activation(WindowHost& host) {
    services::prepare_activation(host, activation_token_);
}

void Runtime::request_exit(int code) {
    QCoreApplication::exit(code);
}

// The flag is set before the loop exits, so whoever ran the loop can read restart_requested() once
// it returns.
void Runtime::request_restart() {
    restart_requested_ = true;
    QCoreApplication::exit(0);
}

void Runtime::shut_down() {
    // First of all: threads that outlive the event loop (the bridge daemon) stop reaching the runtime.
    posts_->close();
    resources_.clear();
    windows_.clear();
    // The loop walks a local copy and hosts_ is left empty; a pointer to a widget already deleted
    // reads null, and deleting null does nothing.
    const auto hosts = std::move(hosts_);
    hosts_.clear();
    for (const auto& host : hosts) {
        delete host.data();
    }
    trays_.clear();
    downloads_.reset();
    // Popped one at a time so the state made last is destroyed first.
    while (!facility_state_.empty()) {
        facility_state_.pop_back();
    }
    // Profiles go only after every window widget, which uses them, has been deleted above.
    for (auto& [key, profile] : profiles_) {
        delete profile;
    }
    profiles_.clear();
}

} // namespace orvane::framework::detail
