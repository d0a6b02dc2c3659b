// Downloads a real web engine starts, saved by the program's saver into the download folder of a temporary home,
// from a local HTTP server that answers at once, holds a body until the test lets it go, or breaks off half-way.
#include "framework/detail/download_saver.hpp"
#include "support/loopback_server.hpp"
#include "support/web_engine_main.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>

namespace fw = orvane::framework;

namespace {

// Two minutes bound every wait, so a broken run fails instead of hanging.
constexpr int kWaitMs = 120000;

// An attachment answer; the name goes in RFC 5987 form so any Unicode reaches the engine as it is.
void attach(httplib::Response& res, const std::string& name, const std::string& body) {
    // The filename* form carries the UTF-8 name percent-encoded.
    res.set_header("Content-Disposition", "attachment; filename*=UTF-8''" +
                                              QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString());
    res.set_content(body, "application/octet-stream");
}

// Serves a page, plain attachments, bodies held back until released, and a body cut short. The
// routes are registered first, then listener_ starts serving them; it is optional only so that it
// can be built last.
class FileServer {
public:
    FileServer() {
        server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!doctype html><title>downloads</title><body></body>", "text/html");
        });
        // /file?name=...&body=...
        server_.Get("/file", [](const httplib::Request& req, httplib::Response& res) {
            attach(res, req.get_param_value("name"), req.get_param_value("body"));
        });
        // /held/<n>: its head and the first 2 KiB at once (the engine decides on a download once it has seen
        // that much), all with one name; the rest once released.
        server_.Get(R"(/held/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The body is 2048 dots plus "download N", so downloads with the same name still
            // differ in content. For N=1 it is 2058 bytes.
            const std::string body = std::string(2048, '.') + "download " + req.matches[1].str();
            res.set_header("Content-Disposition", "attachment; filename=\"same.txt\"");
            res.set_header("X-Content-Type-Options", "nosniff");
            // The first call sends only the first 2048 bytes. A later call, at offset 2048 for
            // N=1, waits for release and then sends the remaining 10.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(body.data(), 2048);
                                             return true;
                                         }
                                         // released_ is read under the same mutex release_held
                                         // sets it under, and the predicate also guards against
                                         // spurious wakeups.
                                         std::unique_lock lock(mutex_);
                                         // The bound only keeps a broken run from hanging for ever.
                                         changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                                           [this] { return released_; });
                                         lock.unlock();
                                         sink.write(body.data() + offset, body.size() - offset);
                                         return true;
                                     });
        });
        // Announces 1000 bytes, sends 10 and hangs up.
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Disposition", "attachment; filename=\"broken.bin\"");
            // Only 10 of the 1000 announced bytes arrive. The second call returns false and the
            // connection ends 990 bytes short, so the engine sees an interrupted download.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write("0123456789", 10);
                                             return true;
                                         }
                                         return false;
                                     });
        });
        listener_.emplace(server_);
    }
    ~FileServer() {
        // Releasing first lets a held provider leave its wait, so stopping does not sit out the
        // two-minute bound.
        release_held();
        listener_->stop();
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(listener_->port()).arg(path);
    }
    void release_held() {
        {
            // The flag is set under the lock before notifying, so a waiter that checks it cannot
            // miss the change.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::optional<orvane::test_support::LoopbackServer> listener_;
};

std::string slurp(const QString& path) {
    QFile file(path);
    // A file that can't be read yields visible text rather than an empty string, so it can't match
    // an expected empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<unreadable>");
}

class Downloads : public ::testing::Test {
protected:
    // Empties and recreates the download folder, and has the saver watch the profile before any
    // download. It records each request and appends every state change of every request to states.
    // The page is loaded last, so clicks have a document to run in.
    void SetUp() override {
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        folder.removeRecursively();
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        saver.watch(&profile);
        QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile,
                         [this](QWebEngineDownloadRequest* request) {
                             requests.push_back(request);
                             QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, &profile,
                                              [this](auto state) { states.push_back(state); });
                         });
        ASSERT_TRUE(load(server.url(QStringLiteral("/page"))));
    }
    void TearDown() override { folder.removeRecursively(); }

    bool load(const QString& url) {
        bool loaded = false;
        bool ok = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [&](bool result) {
            loaded = true;
            ok = result;
        });
        page.load(QUrl(url));
        // Returns false on a timeout as well as on a failed load.
        return QTest::qWaitFor([&] { return loaded; }, kWaitMs) && ok;
    }

    // Clicks a download link for each path in one go, as a page would.
    void click(const QStringList& paths) {
        QString script = QStringLiteral("for (const p of [");
        for (const auto& path : paths) {
            script += QLatin1Char('\'') + server.url(path) + QStringLiteral("',");
        }
        script += QStringLiteral("]) { const a = document.createElement('a'); a.href = p; a.download = '';"
                                 " document.body.append(a); a.click(); a.remove(); }");
        page.runJavaScript(script);
    }

    // Every entry of the folder, hidden ones and the engine's partial files included.
    QStringList entries() const {
        // Sorted by name, so a sorted list can be compared directly.
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    bool wait_for_entries(const QStringList& expected) {
        // Polls until the listing equals the expected list exactly, or the bound runs out.
        return QTest::qWaitFor([&] { return entries() == expected; }, kWaitMs);
    }

    // Declared first, so it is destroyed last, after the page and profile. Its destructor releases
    // any held body.
    FileServer server;
    QWebEngineProfile profile; // off the record: nothing kept
    // Declared after profile, so it is built with it and destroyed before it.
    QWebEnginePage page{&profile};
    fw::detail::DownloadSaver saver{nullptr};
    QDir folder;
    // A QPointer becomes null if the engine deletes the request; this is checked before use at the
    // cancel test.
    std::vector<QPointer<QWebEngineDownloadRequest>> requests;
    std::vector<QWebEngineDownloadRequest::DownloadState> states;
};

// A file of the user's called same.txt already exists. Two held downloads of that name start
// before either has data, then both are released. They must land in "same (1).txt" and "same
// (2).txt" without touching the user's file.
TEST_F(Downloads, TwoDownloadsOfOneNameStartedTogetherEndAtTwoPathsAndTheUsersFileStays) {
    {
        QFile mine(folder.filePath(QStringLiteral("same.txt")));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    click({QStringLiteral("/held/1"), QStringLiteral("/held/2")});
    // Both have started, neither has any data yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, kWaitMs));
    server.release_held();
    const QStringList expected{QStringLiteral("same (1).txt"), QStringLiteral("same (2).txt"),
                               QStringLiteral("same.txt")};
    ASSERT_TRUE(wait_for_entries(expected)) << entries().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(slurp(folder.filePath(QStringLiteral("same.txt"))), "mine");
    const std::string padding(2048, '.');
    // Which download gets which number is not fixed, so the bodies are compared as a set.
    const std::set<std::string> bodies{slurp(folder.filePath(expected[0])), slurp(folder.filePath(expected[1]))};
    EXPECT_EQ(bodies, (std::set<std::string>{padding + "download 1", padding + "download 2"}));
}

TEST_F(Downloads, HostileNamesAreSavedPlainAndALinkIsNeverFollowed) {
    const QString outside = QDir::home().filePath(QStringLiteral("outside/target.txt"));
    // report.txt is made a link to a file outside the folder that does not exist. A save through
    // the link would create it.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(folder.filePath(QStringLiteral("report.txt"))).constData()),
              0);
    // 124 characters of three UTF-8 bytes each, plus .pdf, make a 376-byte name.
    const QString cjk(124, QChar(0x5831));
    QStringList paths;
    for (const auto& [name, body] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("report.txt"), QStringLiteral("report")},
             {QStringLiteral("invoice\u202Efdp.desktop"), QStringLiteral("invoice")},
             {QStringLiteral("\u200B.\u200Bprofile"), QStringLiteral("profile")},
             {cjk + QStringLiteral(".pdf"), QStringLiteral("cjk")}}) {
        // The name goes percent-encoded into the query, and the body is plain text.
        paths << QStringLiteral("/file?name=%1&body=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), body);
    }
    click(paths);
    const QString cut_cjk = QString(83, QChar(0x5831)) + QStringLiteral(".pdf"); // 253 bytes
    // By the expected list, the direction override is dropped from the invoice name. The
    // zero-width spaces and the leading dot vanish from the profile name. The second report gets "
    // (1)" beside the link, and the CJK name keeps 83 characters, 249 bytes, plus .pdf.
    QStringList expected{QStringLiteral("invoicefdp.desktop"), QStringLiteral("profile"),
                         QStringLiteral("report (1).txt"), QStringLiteral("report.txt"), cut_cjk};
    expected.sort();
    ASSERT_TRUE(wait_for_entries(expected)) << entries().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(slurp(folder.filePath(QStringLiteral("report (1).txt"))), "report");
    EXPECT_EQ(slurp(folder.filePath(QStringLiteral("invoicefdp.desktop"))), "invoice");
    EXPECT_EQ(slurp(folder.filePath(cut_cjk)), "cjk");
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("report.txt"))).isSymLink());
    // Both checks fail if the saver wrote through the link instead of beside it.
    EXPECT_FALSE(QFileInfo::exists(outside)) << "written through the link";
}

// What the saver tells the user goes to the log when there is no notification server.
// The engine's threads may log too.
std::mutex told_mutex;
QStringList told;

// Keeps only messages that start with "Download ", under the lock.
void record_told(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QStringLiteral("Download "))) {
        std::lock_guard lock(told_mutex);
        told << message;
    }
}

// Waits for the download to end either way and requires that it did not complete. The folder must
// end empty, and exactly two messages must have been logged. The second is a failure notice that
// must not speak of cancelling.
TEST_F(Downloads, ABrokenDownloadLeavesNothingBehind) {
    {
        std::lock_guard lock(told_mutex);
        told.clear();
    }
    struct Recording {
        // The destructor puts the previous handler back even when an ASSERT returns early.
        QtMessageHandler previous = qInstallMessageHandler(record_told);
        ~Recording() { qInstallMessageHandler(previous); }
    } recording;
    click({QStringLiteral("/broken")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::ranges::count(states, QWebEngineDownloadRequest::DownloadInterrupted) > 0 ||
                   std::ranges::count(states, QWebEngineDownloadRequest::DownloadCompleted) > 0;
        },
        kWaitMs));
    EXPECT_EQ(std::ranges::count(states, QWebEngineDownloadRequest::DownloadCompleted), 0);
    EXPECT_TRUE(wait_for_entries({})) << entries().join(QLatin1Char(' ')).toStdString();
    // The lock is held while reading told, since the engine's threads may still be logging.
    std::lock_guard lock(told_mutex);
    ASSERT_EQ(told.size(), 2) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Download failed - broken.bin was not saved: ")))
        << told[1].toStdString();
    EXPECT_FALSE(told[1].contains(QStringLiteral("cancel"), Qt::CaseInsensitive)) << "nobody cancelled it";
}

// Cancels a held download mid-flight and requires the folder to end empty.
TEST_F(Downloads, ACancelledDownloadLeavesNothingBehind) {
    click({QStringLiteral("/held/1")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !requests.empty() && requests.back() &&
                   requests.back()->state() == QWebEngineDownloadRequest::DownloadInProgress;
        },
        kWaitMs));
    // Nothing looks like a finished file while the data arrives: only the saver's hidden names, which a later
    // start knows as its own (the engine writes its target with ".download" appended).
    const QRegularExpression own(QStringLiteral(R"(^\.orvane-download-[A-Za-z0-9]{6}(\.part(\.download)?)?$)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries().size() == 2; }, kWaitMs))
        << entries().join(QLatin1Char(' ')).toStdString();
    for (const auto& name : entries()) {
        EXPECT_TRUE(own.match(name).hasMatch()) << name.toStdString();
    }
    requests.back()->cancel();
    // Releasing after the cancel frees the server thread still waiting to send the rest.
    server.release_held();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::count(states, QWebEngineDownloadRequest::DownloadCancelled) > 0; }, kWaitMs));
    EXPECT_TRUE(wait_for_entries({})) << entries().join(QLatin1Char(' ')).toStdString();
}

} // namespace

int main(int argc, char** argv) {
    return orvane::test_support::run_web_engine_tests(argc, argv, [&] {
        // The application is built inside the callback, so it lives for the whole of RUN_ALL_TESTS
        // and is destroyed after it.
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    });
}
