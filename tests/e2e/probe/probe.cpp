// A minimal web-view program with a tray icon: proves the sandbox (names, TLS trust, DevTools, tray host)
// without the product, and exercises the tray service against a real tray host.
#include "framework/services/tray_icon.hpp"

#include <QApplication>
#include <QTextStream>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The check comes after QApplication is built, which removes the Qt options it recognises from
    // argv, so only the address counts as the argument; without one the program exits with 2
    // before opening any window.
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane-e2e-probe <url>\n");
        return 2;
    }
    QTextStream out(stdout);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Orvane Probe"));
    view.resize(800, 600);
    // The address is decoded from the locale's encoding before it is loaded.
    view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();

    orvane::framework::services::TrayIcon tray(QStringLiteral("probe-tray"));
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x09, 0x09, 0x0b));
    tray.set_icon(QIcon(pixmap));
    (void)tray.set_menu({{QStringLiteral("first"), QStringLiteral("First & only")},
                         {QStringLiteral("off"), QStringLiteral("Disabled"), false},
                         {QStringLiteral("quit"), QStringLiteral("Quit")}});
    // Each tray event prints one line to stdout: left-click, or menu: followed by the item id. The
    // quit item ends the program with status 0.
    QObject::connect(&tray, &orvane::framework::services::TrayIcon::leftClicked,
                     [&] { out << "left-click" << Qt::endl; });
    QObject::connect(&tray, &orvane::framework::services::TrayIcon::menuItemTriggered, [&](const QString& id) {
        out << "menu:" << id << Qt::endl;
        if (id == QLatin1String("quit")) {
            QApplication::exit(0);
        }
    });
    tray.show();
    // After the icon is shown, prints 1 or 0 for whether a tray host is present.
    out << "tray-available:" << (orvane::framework::services::TrayIcon::host_available() ? 1 : 0) << Qt::endl;
    return QApplication::exec();
}
