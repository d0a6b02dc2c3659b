#include "framework/detail/core/window_host.hpp"

#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/core/stopped_notice.hpp"
#include "framework/detail/core/stopped_page.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/page_origin.hpp"
#include "framework/window_event.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>
#include <utility>

namespace orvane::framework::detail {

namespace {

// Remembers where the main frame is heading: when a load starts, url() still names the page being left. Asks the
// window whether the main frame may go there at all, whatever started the load (a script, a link, a redirect).
class Page final : public QWebEnginePage {
public:
    using Filter = std::function<bool(const QUrl& url, NavigationType type)>;

    Page(QWebEngineProfile* profile, QObject* parent, Filter may_go)
        : QWebEnginePage(profile, parent), may_go_(std::move(may_go)) {}
    QUrl heading() const { return heading_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
        if (!is_main_frame) {
            return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
        }
        if (may_go_ && !may_go_(url, type)) {
            return false;
        }
        heading_ = url;
        return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
    }

private:
    Filter may_go_;
    QUrl heading_;
};

QColor to_qcolor(const Rgba& c) {
    return QColor(c.red, c.green, c.blue, c.alpha);
}

const char* ending_name(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return "exited";
    case QWebEnginePage::AbnormalTerminationStatus:
        return "failed";
    case QWebEnginePage::CrashedTerminationStatus:
        return "crashed";
    case QWebEnginePage::KilledTerminationStatus:
        return "was killed";
    }
    return "ended";
}

// Addresses a window may be sent back to: web pages and the program's own. Anything else (an error page's
// data, a blank document) is no page to restore.
bool reloadable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                             scheme == QLatin1String(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())));
}

// Past the first few, a line about a renderer end per minute, with the count of those left out.
constexpr std::size_t kEndLinesAtOnce = 5;
constexpr std::chrono::seconds kEndLineInterval{60};

QSize logical(LogicalSize size) {
    return QSize(static_cast<int>(size.width + 0.5), static_cast<int>(size.height + 0.5));
}

} // namespace

WindowHost::WindowHost(Runtime& runtime, std::shared_ptr<WindowSlot> slot, const WindowConfig& config,
                       QWebEngineProfile* profile, const QString& page_script)
    : QWidget(nullptr), runtime_(runtime), slot_(std::move(slot)), profile_(profile), page_script_(page_script),
      on_page_load_(config.on_page_load), reload_target_(config.reload_target),
      on_page_stopped_(config.on_page_stopped), end_log_(kEndLinesAtOnce, kEndLineInterval) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(config.title));
    Qt::WindowFlags flags = Qt::Window;
    if (!config.decorations) {
        flags |= Qt::FramelessWindowHint;
    }
    if (config.always_on_top) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (config.skip_taskbar) {
        flags = (flags & ~Qt::Window) | Qt::Tool;
    }
    setWindowFlags(flags);

    view_ = new QWebEngineView(this);
    if (config.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        page_background_ = Qt::transparent;
    } else if (config.background_color) {
        const QColor color = to_qcolor(*config.background_color);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, color);
        setPalette(palette);
        setAutoFillBackground(true);
        page_background_ = color;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    make_page();
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    connect(pause_, &QTimer::timeout, this, [this] { std::exchange(after_pause_, {})(); });

    const QSize inner = logical(config.inner_size);
    resize(inner);
    if (config.min_inner_size) {
        setMinimumSize(logical(*config.min_inner_size));
    }
    if (!config.resizable) {
        setFixedSize(inner);
    }
    if (config.center) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), inner);
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    if (!config.focused) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
}

void WindowHost::make_page() {
    page_ = new Page(profile_, this, [this](const QUrl& url, QWebEnginePage::NavigationType) { return may_show(url); });
    view_->setPage(page_);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A link of a scheme the engine does not handle (ssh:, smb:, the program's own deep links) would otherwise go
    // to the desktop's handler, around the link opener's scope.
    page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    if (page_background_.isValid()) {
        page_->setBackgroundColor(page_background_);
    }
    if (!page_script_.isEmpty()) {
        QWebEngineScript script;
        script.setName(QStringLiteral("orvane-runtime"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(page_script_);
        page_->scripts().insert(script);
    }
    bridge_ = new PageBridge(runtime_, slot_, page_);
    auto* channel = new QWebChannel(page_);
    channel->registerObject(QStringLiteral("orvane"), bridge_);
    page_->setWebChannel(channel, QWebEngineScript::MainWorld);

    // Desktop notifications for the pages that may use the notification service in this window (the program's
    // own and the console's); every other origin, device or location request is refused rather than left pending.
    connect(page_, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                page_->setFeaturePermission(origin, feature,
                                            feature == QWebEnginePage::Notifications && may_notify(origin)
                                                ? QWebEnginePage::PermissionGrantedByUser
                                                : QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        runtime_.page_loaded(*this, false, static_cast<Page*>(page_)->heading().toEncoded().toStdString());
    });
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            // The engine commits such a load without asking acceptNavigationRequest, so it cannot be refused
            // before it comes up; page_->url() still names the page being left.
            unasked_back_to_ = refuses_unasked(info.url()) ? reload_target() : QUrl();
        }
        // A failed load commits an error page; a stopped one (replaced by another load) commits nothing. A page
        // whose renderer ended commits nothing of the program's any more: whatever it shows came without the runtime.
        if (!page_ended_ && (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                             (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage()))) {
            committed_ = true;
            trying_ = false;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !unasked_back_to_.isEmpty() &&
            refuses_unasked(info.url())) {
            log_refusal(info.url());
            QMetaObject::invokeMethod(
                this,
                [host = QPointer<WindowHost>(this), back = std::exchange(unasked_back_to_, {})] {
                    if (host && host->slot_->host) {
                        host->load(back);
                    }
                },
                Qt::QueuedConnection);
        }
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            // The page shows the engine's error page; the reason is only here.
            // A page set as HTML (the stopped page) is named by its whole text: the scheme says enough.
            const QUrl& url = info.url();
            qWarning("window %s: loading %s failed: %s (code %d)", slot_->label.c_str(),
                     qPrintable(url.scheme() == QLatin1String("data")
                                    ? QStringLiteral("data:…")
                                    : url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
                     qPrintable(info.errorString()), info.errorCode());
        }
    });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                renderer_ended(status, exit_code);
            });
    connect(page_, &QWebEnginePage::loadFinished, this,
            [this](bool) { runtime_.page_loaded(*this, true, page_->url().toEncoded().toStdString()); });
}

WindowHost::~WindowHost() {
    runtime_.window_closed(slot_);
    // The view must go before the page it shows, and both before the profile the runtime owns.
    delete view_;
    delete page_;
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    runtime_.window_event(slot_, event);
}

bool WindowHost::may_notify(const QUrl& origin) const {
    const auto& check = runtime_.context().permission_check;
    // The requesting origin, as a page at its root.
    const std::string page =
        origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded().toStdString() + "/";
    return check && check("plugin:notification|notify", slot_->label, classify_page_origin(page));
}

const std::string& WindowHost::label() const {
    return slot_->label;
}

void WindowHost::load(const QUrl& url) {
    if (start_url_.isEmpty()) {
        start_url_ = url;
    }
    pause_->stop();
    after_pause_ = {};
    // Before the view shows again: shown, the page that ended would be loaded anew by the engine itself.
    fresh_page_if_ended();
    if (waiting_) {
        leave_notice();
        trying_ = true;
    }
    stopped_page_on_ = false;
    program_load_ = url;
    page_->load(url);
}

bool WindowHost::may_show(const QUrl& url) {
    const bool own_html = program_html_ && url.scheme() == QLatin1String("data");
    const bool programs_own = url == program_load_ || own_html;
    program_load_.clear();
    program_html_ = false;
    // The stopped page's button goes back to what stopped, wherever the engine says the stopped page is.
    const bool retry = !stopped_for_.isEmpty() && url == stopped_for_;
    if (retry) {
        stopped_for_.clear();
    }
    // The program's own page, put here by the program, may move within itself (its routes, a reload).
    const bool within_own =
        is_local_page_url(page_->url().toEncoded().toStdString()) && is_local_page_url(url.toEncoded().toStdString());
    if (!programs_own && !retry && in_confined_group(runtime_.context(), slot_->label) && !is_web_page_url(url) &&
        !within_own) {
        log_refusal(url);
        return false;
    }
    if (!own_html) {
        stopped_page_on_ = false;
    }
    return true;
}

bool WindowHost::refuses_unasked(const QUrl& url) {
    if (url.scheme() != QLatin1String("about") || !in_confined_group(runtime_.context(), slot_->label)) {
        return false;
    }
    if (url == program_load_) {
        program_load_.clear();
        return false;
    }
    return true;
}

void WindowHost::log_refusal(const QUrl& url) const {
    qWarning("window %s: refused to show %s", slot_->label.c_str(),
             qPrintable(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)));
}

void WindowHost::renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    // A page whose renderer could not start tells so again when the engine fails to start one for its error
    // page: one load, one end.
    if (!slot_->host || page_ended_) {
        return; // or the window is on its way out
    }
    log_renderer_end(status, exit_code);
    const bool had_document = committed_;
    // Until the next document commits, a script run in the page goes nowhere: navigations load natively.
    committed_ = false;
    page_ended_ = true;
    // What the page made and listened to goes with it, as when it navigates away.
    runtime_.page_gone(*bridge_);
    const bool was_stopped = showing_stopped_page();
    const QUrl target = reload_target();
    // The stopped page needs a renderer too, and so does a try from the notice: when one ends before its document
    // came up, no renderer can be started now, and loading anything again would only end the same way at once.
    const bool no_renderer = (was_stopped || trying_) && !had_document;
    const RendererEnds::Next next =
        no_renderer ? RendererEnds::Next{} : renderer_ends_.note(RendererEnds::Clock::now());
    // Queued: the engine is still taking the old renderer down while it reports its end.
    QMetaObject::invokeMethod(
        this,
        [host = QPointer<WindowHost>(this), target, next, was_stopped, no_renderer] {
            if (!host || !host->slot_->host) {
                return;
            }
            // The page that ended stays until something loads: a new one would ask for a renderer as soon as the
            // view shows it, and end again at once while none can start.
            if (no_renderer) {
                host->show_notice(target);
            } else if (was_stopped) {
                // The stopped page was up, and went with a renderer other pages shared.
                host->after(next.pause, [host = host.data(), target] { host->show_stopped_page(target); });
            } else if (next.stop) {
                host->show_stopped_page(target);
                host->runtime_.page_stopped(*host);
            } else {
                host->stopped_for_.clear();
                host->after(next.pause, [host = host.data(), target] { host->load(target); });
            }
        },
        Qt::QueuedConnection);
}

void WindowHost::log_renderer_end(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    const LogGate::Pass pass = end_log_.pass(LogGate::Clock::now());
    if (!pass.write) {
        return;
    }
    if (pass.held_back == 0) {
        qWarning("window %s: the page's renderer %s (exit code %d)", slot_->label.c_str(), ending_name(status),
                 exit_code);
    } else {
        qWarning("window %s: the page's renderer %s (exit code %d), after %zu more ends left out of the log",
                 slot_->label.c_str(), ending_name(status), exit_code, pass.held_back);
    }
}

void WindowHost::after(RendererEnds::Clock::duration pause, std::function<void()> step) {
    pause_->stop();
    if (pause <= RendererEnds::Clock::duration::zero()) {
        after_pause_ = {};
        step();
        return;
    }
    after_pause_ = std::move(step);
    pause_->start(std::chrono::duration_cast<std::chrono::milliseconds>(pause));
}

void WindowHost::fresh_page_if_ended() {
    if (page_ended_) {
        replace_page();
    }
}

void WindowHost::replace_page() {
    // A page the engine starts a renderer for again does not always get its scripts and web channel back, and its
    // next document would come up without the runtime. A new page gets them as every new window does; what the old
    // one still had pending goes with it.
    QWebEnginePage* old = page_;
    old->disconnect(this);
    make_page();
    page_ended_ = false;
    old->deleteLater();
}

bool WindowHost::showing_stopped_page() const {
    return stopped_page_on_ && !stopped_for_.isEmpty();
}

QUrl WindowHost::reload_target() const {
    if (showing_stopped_page()) {
        return stopped_for_;
    }
    QUrl shown = page_->url();
    if (!reloadable(shown)) {
        shown = start_url_;
    }
    if (reload_target_) {
        const QUrl mapped(QString::fromStdString(reload_target_(shown.toEncoded().toStdString())));
        if (reloadable(mapped)) {
            return mapped;
        }
    }
    return shown;
}

void WindowHost::show_stopped_page(const QUrl& retry) {
    fresh_page_if_ended();
    stopped_for_ = retry;
    stopped_page_on_ = true;
    program_html_ = true;
    page_->setHtml(stopped_page_html(retry), stopped_page_address());
}

void WindowHost::show_notice(const QUrl& retry) {
    qWarning("window %s: no renderer could be started for the page; waiting for Try Again", slot_->label.c_str());
    stopped_for_.clear();
    stopped_page_on_ = false;
    trying_ = false;
    notice_for_ = retry;
    if (!notice_) {
        notice_ = new StoppedNotice(
            this,
            [this] {
                if (waiting_) {
                    load(notice_for_);
                }
            },
            [this] { runtime_.request_exit(0); });
    }
    waiting_ = true;
    // A page whose renderer ended is loaded again by the engine once its view is shown anew (the window shown, or
    // made anew by the toolkit): hidden, it stays as it is.
    view_->hide();
    notice_->setGeometry(rect());
    notice_->raise();
    notice_->show();
    notice_->setFocus();
}

void WindowHost::leave_notice() {
    waiting_ = false;
    notice_->hide();
    view_->show();
}

void WindowHost::closeEvent(QCloseEvent* event) {
    WindowEvent window_event;
    window_event.kind = WindowEvent::Kind::CloseRequested;
    runtime_.window_event(slot_, window_event);
    if (window_event.close_prevented()) {
        event->ignore();
    } else {
        event->accept();
        // The widget itself goes at the next turn of the event loop; the window is gone for callers now.
        runtime_.window_closed(slot_);
        if (QThread::currentThread()->loopLevel() == 0) {
            // Closed before the event loop runs (during setup): Qt keeps the deletion it defers on close for a
            // loop level that never comes, and the widget and its page would live on without their window.
            setAttribute(Qt::WA_DeleteOnClose, false);
            QMetaObject::invokeMethod(
                &runtime_, [host = QPointer<WindowHost>(this)] { delete host.data(); }, Qt::QueuedConnection);
        }
    }
}

void WindowHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        WindowEvent window_event;
        window_event.kind = isActiveWindow() ? WindowEvent::Kind::Focused : WindowEvent::Kind::Blurred;
        runtime_.window_event(slot_, window_event);
    }
}

void WindowHost::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    WindowEvent window_event;
    window_event.kind = WindowEvent::Kind::Moved;
    runtime_.window_event(slot_, window_event);
}

void WindowHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (notice_) {
        notice_->setGeometry(rect());
    }
    WindowEvent window_event;
    window_event.kind = WindowEvent::Kind::Resized;
    runtime_.window_event(slot_, window_event);
}

} // namespace orvane::framework::detail
