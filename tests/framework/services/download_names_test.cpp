#include "framework/services/download_names.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::framework::services {
namespace {

struct NameCase {
    const char* what;
    QString suggested;
    QString saved;
};

TEST(DownloadNamesTest, WhateverTheSuggestionTheResultIsAPlainNameInTheFolder) {
    const NameCase cases[] = {
        {"plain", QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {"parent steps", QStringLiteral("../../x"), QStringLiteral("x")},
        {"absolute", QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {"backslashes", QStringLiteral("..\\..\\win.ini"), QStringLiteral("win.ini")},
        {"trailing slash", QStringLiteral("folder/"), QStringLiteral("download")},
        {"empty", QString(), QStringLiteral("download")},
        {"dot", QStringLiteral("."), QStringLiteral("download")},
        {"dot dot", QStringLiteral(".."), QStringLiteral("download")},
        {"hidden", QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {"control characters", QStringLiteral("a\nb\tc\x7f.txt"), QStringLiteral("abc.txt")},
        {"blanks around", QStringLiteral("  . name.txt  "), QStringLiteral("name.txt")},
        {"unicode", QStringLiteral("Bericht Größe.pdf"), QStringLiteral("Bericht Größe.pdf")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.what;
    }
    const QString long_name = safe_download_name(QString(300, QLatin1Char('a')) + QStringLiteral(".txt"));
    EXPECT_EQ(long_name.size(), 200);
}

TEST(DownloadNamesTest, TakenNamesGetTheLowestFreeNumber) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    EXPECT_EQ(unused_name_in(folder, QStringLiteral("a.tar.gz")), QStringLiteral("a.tar.gz"));
    for (const char* taken : {"a.tar.gz", "a (1).tar.gz", "plain"}) {
        QFile file(folder.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(unused_name_in(folder, QStringLiteral("a.tar.gz")), QStringLiteral("a (2).tar.gz"));
    EXPECT_EQ(unused_name_in(folder, QStringLiteral("plain")), QStringLiteral("plain (1)"));
    // A folder of that name is taken as much as a file.
    ASSERT_TRUE(folder.mkdir(QStringLiteral("dir")));
    EXPECT_EQ(unused_name_in(folder, QStringLiteral("dir")), QStringLiteral("dir (1)"));
}

} // namespace
} // namespace orvane::framework::services
