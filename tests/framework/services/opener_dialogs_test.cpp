/*
 * Tests the URL opener, the reveal-items fallback, message-kind parsing and the message dialog
 * against Qt's real desktop-services and widget machinery. For the Opener tests, SetUp registers a
 * UrlSink as Qt's handler for https and mailto, and TearDown removes it. Every URL the opener
 * passes on therefore lands in the sink's list instead of a browser. Each Opener gets a scope
 * callback that the test records, so the tests see both what was asked and what was opened. The
 * dialog test finds the shown box in the top-level widget list and drives it by clicking Ok.
 */
#include "framework/services/dialogs.hpp"
#include "framework/services/opener.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace orvane::framework::services {
namespace {

// Stands in for the desktop's handler through Qt's own per-scheme hook, so no browser starts.
class UrlSink final : public QObject {
    Q_OBJECT

public:
    // Every URL handed to the handler, in arrival order; the tests compare it with the URLs the
    // opener let through.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* scheme : {"https", "mailto"}) {
            // The slot is given by name because setUrlHandler invokes it that way; the handlers
            // are process-wide, so TearDown must remove them before later tests run.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink_, "open");
        }
    }
    void TearDown() override {
        for (const char* scheme : {"https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    UrlSink sink_;
};

TEST_F(OpenerTest, OpensOnlyWhatTheScopeAllows) {
    QList<QUrl> asked;
    const Opener opener([&](const QUrl& url) {
        asked.append(url);
        // The scope accepts any mailto URL or the one test host, so the third URL below is asked
        // about and then refused.
        return url.scheme() == QLatin1String("mailto") || url.host() == QLatin1String("console.orvane.test");
    });
    EXPECT_TRUE(opener.open_url(QStringLiteral("https://console.orvane.test/x?y=1")).has_value());
    EXPECT_TRUE(opener.open_url(QStringLiteral("mailto:someone@example.org")).has_value());
    const auto refused = opener.open_url(QStringLiteral("https://evil.test/"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), QStringLiteral("Not allowed to open url https://evil.test/"));
    ASSERT_EQ(sink_.opened.size(), 2);
    EXPECT_EQ(sink_.opened[0], QUrl(QStringLiteral("https://console.orvane.test/x?y=1")));
    // All three URLs reach the scope, the refused one included, so the refusal comes from the
    // scope's answer and not from an earlier check.
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(OpenerTest, RefusesWhatIsNotAnAbsoluteUrlBeforeAskingTheScope) {
    int asked = 0;
    const Opener opener([&](const QUrl&) {
        ++asked;
        return true;
    });
    // Empty, relative, path-only, containing a blank, and with an unclosed bracket: each must fail
    // as an invalid URL before the scope runs, which asked staying 0 proves.
    for (const char* text : {"", "relative/path", "/absolute/path", "https://exa mple.org/", "http://[::1"}) {
        const auto result = opener.open_url(QString::fromUtf8(text));
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_TRUE(result.error().startsWith(QStringLiteral("invalid url"))) << text;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(sink_.opened.isEmpty());
}

TEST_F(OpenerTest, WithoutAScopeCheckNothingOpens) {
    // An empty scope function acts as a refusal rather than a call on an empty callable.
    const Opener opener({});
    EXPECT_FALSE(opener.open_url(QStringLiteral("https://console.orvane.test/")).has_value());
    EXPECT_TRUE(sink_.opened.isEmpty());
}

TEST(RevealItems, WithoutAFileManagerTheItemsFolderIsOpened) {
    // No bus at all here, so no org.freedesktop.FileManager1 either (the end-to-end test covers the file manager).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-bus");
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString item = dir.filePath(QStringLiteral("report.txt"));
    QFile(item).open(QIODevice::WriteOnly);
    std::optional<QString> error;
    // The callback gets an error text; here an empty text comes together with the folder being
    // opened.
    Opener::reveal_items({item}, [&](const QString& text) { error = text; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error.has_value(); }, 10000)) << "no answer from reveal_items";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(*error, QString());
    // With no file manager, the item's parent folder is opened as a file URL, not the file itself.
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

TEST(MessageKind, ParsesTheThreeKindsExactly) {
    // A null string counts as info, so an omitted kind falls back to info.
    EXPECT_EQ(parse_message_kind(QString()), MessageKind::info);
    EXPECT_EQ(parse_message_kind(QStringLiteral("info")), MessageKind::info);
    EXPECT_EQ(parse_message_kind(QStringLiteral("warning")), MessageKind::warning);
    EXPECT_EQ(parse_message_kind(QStringLiteral("error")), MessageKind::error);
    // Matching is case-sensitive, so Error with a capital is rejected.
    EXPECT_FALSE(parse_message_kind(QStringLiteral("Error")).has_value());
    EXPECT_FALSE(parse_message_kind(QStringLiteral("fatal")).has_value());
}

// Returns the first visible message box among the top-level windows, or nullptr; hidden boxes are
// skipped.
QMessageBox* open_box() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST(MessageDialog, ShowsPageTextLiterallyAndReportsTheClose) {
    bool closed = false;
    // The text holds markup so the test can check that it is shown as plain text and not rendered.
    show_message(nullptr, QStringLiteral("Title"), QStringLiteral("<b>bold?</b> <a href='x'>link</a>"),
                 MessageKind::warning, [&] { closed = true; });
    QMessageBox* box = nullptr;
    // show_message returns before the box is closed, so the box is found by polling while the
    // event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = open_box()) != nullptr; }, 5000));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>bold?</b> <a href='x'>link</a>"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_FALSE(closed);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    // After Ok, the close callback must fire and the box must leave the visible top-level windows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open_box() == nullptr; }, 5000));
}

} // namespace
} // namespace orvane::framework::services

#include "opener_dialogs_test.moc"
