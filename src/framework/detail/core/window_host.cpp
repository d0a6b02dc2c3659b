#include "framework/detail/core/window_host.hpp"

#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/scope.hpp"
#include "framework/detail/core/stopped_page.hpp"
#include "framework/detail/core/window_slot.hpp"
#include "framework/page_origin.hpp"
#include "framework/window_event.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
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

QSize logical(LogicalSize size) {
    return QSize(static_cast<int>(size.width + 0.5), static_cast<int>(size.height + 0.5));
}

} // namespace

WindowHost::WindowHost(Runtime& runtime, std::shared_ptr<WindowSlot> slot, const WindowConfig& config,
                       QWebEngineProfile* profile, const QString& page_script)
    : QWidget(nullptr), runtime_(runtime), slot_(std::move(slot)), profile_(profile), page_script_(page_script),
      on_page_load_(config.on_page_load), reload_target_(config.reload_target),
      on_page_stopped_(config.on_page_stopped) {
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
        // A failed load commits an error page; a stopped one (replaced by another load) commits nothing.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage())) {
            committed_ = true;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            // The page shows the engine's error page; the reason is only here.
            qWarning("window %s: loading %s failed: %s (code %d)", slot_->label.c_str(),
                     qPrintable(info.url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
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
    program_load_ = url;
    page_->load(url);
}

bool WindowHost::may_show(const QUrl& url) {
    const bool programs_own = url == program_load_ || (program_html_ && url.scheme() == QLatin1String("data"));
    program_load_.clear();
    program_html_ = false;
    // The stopped page's button goes back to what stopped, wherever the engine says the stopped page is.
    const bool retry = !stopped_for_.isEmpty() && url == stopped_for_;
    if (retry) {
        stopped_for_.clear();
    }
    if (programs_own || retry || !in_confined_group(runtime_.context(), slot_->label) || is_web_page_url(url)) {
        return true;
    }
    // The program's own page, put here by the program, may move within itself (its routes, a reload).
    if (is_local_page_url(page_->url().toEncoded().toStdString()) && is_local_page_url(url.toEncoded().toStdString())) {
        return true;
    }
    qWarning("window %s: refused to show %s", slot_->label.c_str(),
             qPrintable(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)));
    return false;
}

void WindowHost::renderer_ended(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    if (!slot_->host) {
        return; // the window is on its way out
    }
    qWarning("window %s: the page's renderer %s (exit code %d)", slot_->label.c_str(), ending_name(status), exit_code);
    // Until the next document commits, a script run in the page goes nowhere: navigations load natively.
    committed_ = false;
    // What the page made and listened to goes with it, as when it navigates away.
    runtime_.page_gone(*bridge_);
    const bool was_stopped = showing_stopped_page();
    const QUrl target = reload_target();
    const bool stop = was_stopped || renderer_ends_.note(RendererEnds::Clock::now());
    // Queued: the engine is still taking the old renderer down while it reports its end.
    QMetaObject::invokeMethod(
        this,
        [host = QPointer<WindowHost>(this), target, stop, was_stopped] {
            if (!host || !host->slot_->host) {
                return;
            }
            host->replace_page();
            if (!stop) {
                host->stopped_for_.clear();
                host->load(target);
                return;
            }
            host->show_stopped_page(target);
            if (!was_stopped) {
                host->runtime_.page_stopped(*host);
            }
        },
        Qt::QueuedConnection);
}

void WindowHost::replace_page() {
    // A page the engine starts a renderer for again does not always get its scripts and web channel back, and its
    // next document would come up without the runtime. A new page gets them as every new window does; what the old
    // one still had pending goes with it.
    QWebEnginePage* old = page_;
    old->disconnect(this);
    make_page();
    old->deleteLater();
}

bool WindowHost::showing_stopped_page() const {
    // The engine may name a page set as HTML by its data rather than by the address it was given.
    const QUrl shown = page_->url();
    return !stopped_for_.isEmpty() && (shown == stopped_page_address() || shown.scheme() == QLatin1String("data"));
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
    stopped_for_ = retry;
    program_html_ = true;
    page_->setHtml(stopped_page_html(retry), stopped_page_address());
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
    WindowEvent window_event;
    window_event.kind = WindowEvent::Kind::Resized;
    runtime_.window_event(slot_, window_event);
}

} // namespace orvane::framework::detail
