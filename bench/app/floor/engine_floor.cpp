// The bare web engine, the yardstick for the program's start-up and memory: N plain views on a custom scheme, each
// loading a tiny page with one module script. Prints, on stdout:
//   first_load_ms <ms since main()>         the first view's first finished load
//   first_paint_epoch_ms <epoch ms>         the first view's first paint, for a driver that timed the start itself
//   views <n> processes <n> tree_pss_kb <kB> the whole process tree a few seconds later
// --size WxH gives the views another size than 800 by 500 (the program's windows are larger: the engine's buffers
// grow with the area). With --hold it stays up after printing the tree's figures until stdin closes, so a driver can
// measure the tree with its own method and then end it.
#include "framework/startup_trace.hpp"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSize>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int settle_ms = 4000;

class TinySite : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const bool script = job->requestUrl().path() == QStringLiteral("/a.js");
        auto* body = new QBuffer(job);
        if (script) {
            body->setData("document.getElementById('h').textContent = 'ready';");
        } else {
            body->setData("<!doctype html><html><body style='background:#09090B;color:#fff'><h1 id=h>hello</h1>"
                          "<script type=module src='/a.js'></script></body></html>");
        }
        job->reply(script ? "text/javascript" : "text/html", body);
    }
};

long field_kib(const QString& file, const QByteArray& key) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

// The engine's renderers hang under its zygote, which is a child of this process: walk the whole tree.
std::vector<long> process_tree(long root) {
    QHash<long, std::vector<long>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> after_name = text.mid(text.lastIndexOf(')') + 1).trimmed().split(' ');
        if (after_name.size() > 1) {
            children[after_name[1].toLong()].push_back(pid);
        }
    }
    std::vector<long> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto& below = children.value(tree[next]);
        tree.insert(tree.end(), below.begin(), below.end());
    }
    return tree;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer since_start;
    since_start.start();
    orvane::framework::startup_mark("main");
    int views_wanted = 1;
    bool hold = false;
    QSize size(800, 500);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0) {
            hold = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            int width = 0;
            int height = 0;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
                size = QSize(width, height);
            }
        } else if (const int n = std::atoi(argv[i]); n > 0) {
            views_wanted = n;
        }
    }

    QWebEngineUrlScheme scheme("floor");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QApplication app(argc, argv);
    orvane::framework::startup_mark("application created");
    TinySite site;
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("floor", &site);
    orvane::framework::startup_mark("profile ready");

    std::vector<std::unique_ptr<QWebEngineView>> views;
    bool first_load_seen = false;
    std::function<void()> read_first_paint = [&] {
        views.front()->page()->runJavaScript(
            QStringLiteral("(() => { const p = performance.getEntriesByType('paint')"
                           ".find(e => e.name === 'first-paint');"
                           " return p ? performance.timeOrigin + p.startTime : 0; })()"),
            [&](const QVariant& value) {
                if (value.toDouble() > 0) {
                    std::printf("first_paint_epoch_ms %.1f\n", value.toDouble());
                    std::fflush(stdout);
                } else {
                    QTimer::singleShot(20, read_first_paint);
                }
            });
    };
    for (int i = 0; i < views_wanted; ++i) {
        auto view = std::make_unique<QWebEngineView>();
        QObject::connect(view.get(), &QWebEngineView::loadFinished, [&](bool) {
            if (first_load_seen) {
                return;
            }
            first_load_seen = true;
            std::printf("first_load_ms %lld\n", static_cast<long long>(since_start.elapsed()));
            std::fflush(stdout);
            read_first_paint();
        });
        view->resize(size);
        view->load(QUrl(QStringLiteral("floor://localhost/%1.html").arg(i)));
        view->show();
        views.push_back(std::move(view));
    }
    orvane::framework::startup_mark("views built");
    QTimer::singleShot(0, [] { orvane::framework::startup_mark("event loop running"); });

    std::unique_ptr<QSocketNotifier> stdin_watch;
    QTimer::singleShot(settle_ms, [&] {
        const auto tree = process_tree(QCoreApplication::applicationPid());
        long pss = 0;
        for (const long pid : tree) {
            pss += field_kib(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
        }
        std::printf("views %d processes %zu tree_pss_kb %ld\n", views_wanted, tree.size(), pss);
        std::fflush(stdout);
        if (!hold) {
            QCoreApplication::quit();
            return;
        }
        stdin_watch = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdin_watch.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                QCoreApplication::quit();
            }
        });
    });
    return app.exec();
}
