#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <expected>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orvane::framework::services {

struct TrayMenuItem {
    QString id;
    QString text;
    bool enabled = true;
};

// The notification-area icon. The menu opens on a right click only; a left click ends in leftClicked once
// the button is released (StatusNotifier hosts report only the activation, which counts as the release). The
// other clicks the host reports come as they are.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    explicit TrayIcon(QString id, QObject* parent = nullptr);
    ~TrayIcon() override;

    const QString& id() const { return id_; }

    // Replaces the menu. Fails on an empty or repeated item id; the old menu then stays.
    std::expected<void, QString> set_menu(const QList<TrayMenuItem>& items);
    // Shows a menu of the caller's on a right click instead, which must stay alive while it is set; null shows
    // none.
    void set_context_menu(QMenu* menu);
    void set_tooltip(const QString& text);
    QString tooltip() const;
    void set_icon(const QIcon& icon);
    void show();
    void hide();
    // Where the icon is on screen; empty where the host does not tell.
    QRect geometry() const;

    static bool host_available();

signals:
    void leftClicked();
    void doubleClicked();
    void middleClicked();
    // A right click; the menu, if any, opens by itself.
    void rightClicked();
    void menuItemTriggered(QString item_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_activated(int reason);

    QString id_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    bool press_seen_ = false;
};

} // namespace orvane::framework::services
