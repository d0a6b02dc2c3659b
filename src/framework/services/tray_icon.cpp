/*
 * Wraps QSystemTrayIcon with a menu it owns and with click signals. The constructor routes the
 * tray's activated signal to on_activated and installs an application-wide event filter. For a
 * left click, on_activated emits leftClicked only when no press has been seen. eventFilter watches
 * the XEmbed icon widget and emits leftClicked on the matching release, and the two share
 * press_seen_. set_menu rebuilds the owned menu from items and reports each pick by its item id.
 */
#include "framework/services/tray_icon.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSystemTrayIcon>

namespace orvane::framework::services {

namespace {

// Every XEmbed icon of the process has such a widget; this icon's is the one where the icon is.
bool is_icon_widget(const QObject* watched, const QRect& icon) {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // The widget's class is matched by name, and its global rectangle must equal the tray's
    // geometry exactly, so another icon's widget does not match.
    return widget != nullptr && widget->inherits("QSystemTrayIconSys") &&
           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) == icon;
}

} // namespace

TrayIcon::TrayIcon(QString id, QObject* parent)
    : QObject(parent), id_(std::move(id)), menu_(std::make_unique<QMenu>()), tray_(new QSystemTrayIcon(this)) {
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { on_activated(int(reason)); });
    // The XEmbed icon reports a left click at the press; its widget's release is seen here.
    qApp->installEventFilter(this);
}

TrayIcon::~TrayIcon() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    // The menu is detached before the members are destroyed; menu_ goes before the child tray_
    // does, so the tray never holds a deleted menu.
    tray_->setContextMenu(nullptr);
}

std::expected<void, QString> TrayIcon::set_menu(const QList<TrayMenuItem>& items) {
    // Every id is checked before menu_->clear(), so a failing call leaves the previous menu whole.
    QSet<QString> seen;
    for (const auto& item : items) {
        if (item.id.isEmpty()) {
            return std::unexpected(QStringLiteral("a tray menu item needs an id"));
        }
        if (seen.contains(item.id)) {
            return std::unexpected(QStringLiteral("tray menu item id \"%1\" is used twice").arg(item.id));
        }
        seen.insert(item.id);
    }
    // clear deletes the menu's own actions, and with them their triggered connections.
    menu_->clear();
    for (const auto& item : items) {
        // Literal texts: an ampersand would otherwise become a mnemonic marker.
        QString text = item.text;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = menu_->addAction(text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        // The id is captured by value, so the signal still carries it after the caller's items
        // change.
        connect(action, &QAction::triggered, this, [this, id = item.id] { emit menuItemTriggered(id); });
    }
    return {};
}

void TrayIcon::set_context_menu(QMenu* menu) {
    tray_->setContextMenu(menu);
}

void TrayIcon::set_tooltip(const QString& text) {
    tray_->setToolTip(text);
}
QString TrayIcon::tooltip() const {
    return tray_->toolTip();
}
void TrayIcon::set_icon(const QIcon& icon) {
    tray_->setIcon(icon);
}
void TrayIcon::show() {
    tray_->show();
}
void TrayIcon::hide() {
    tray_->hide();
}
QRect TrayIcon::geometry() const {
    return tray_->geometry();
}
bool TrayIcon::host_available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::on_activated(int reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // When the XEmbed widget has reported a press, the release emits leftClicked instead, so a
        // click is signalled only once; a host that reports only the activation never sets
        // press_seen_.
        if (!press_seen_) {
            emit leftClicked();
        } // else the release will follow through the event filter
        break;
    case QSystemTrayIcon::DoubleClick:
        emit doubleClicked();
        break;
    case QSystemTrayIcon::MiddleClick:
        emit middleClicked();
        break;
    case QSystemTrayIcon::Context:
        emit rightClicked();
        break;
    default:
        break;
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        is_icon_widget(watched, tray_->geometry())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // A press only records the start; a release counts only after a recorded press, so a
            // release whose press went elsewhere is ignored.
            if (type == QEvent::MouseButtonPress) {
                press_seen_ = true;
            } else if (press_seen_) {
                press_seen_ = false;
                emit leftClicked();
            }
        }
    }
    // Every event is passed on, because the filter only watches.
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::framework::services
