#include "framework/services/download_names.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
        {"right-to-left override", QStringLiteral("invoice\u202Efdp.desktop"), QStringLiteral("invoicefdp.desktop")},
        {"bidi isolates and marks", QStringLiteral("\u2067a\u200Fb\u2069\u200E.txt"), QStringLiteral("ab.txt")},
        {"zero-width space and joiner", QStringLiteral("re\u200Bpo\u200Drt\uFEFF.pdf"), QStringLiteral("report.pdf")},
        {"C1 controls", QStringLiteral("a\u0085b\u009Bc.txt"), QStringLiteral("abc.txt")},
        {"hidden behind a mark", QStringLiteral("\u200E.bashrc"), QStringLiteral("bashrc")},
        {"dot dot with zero-width", QStringLiteral(".\u200B."), QStringLiteral("download")},
        {"slash after a format character", QStringLiteral("a\u202E/b.txt"), QStringLiteral("b.txt")},
        {"only format characters", QStringLiteral("\u202E\u200B"), QStringLiteral("download")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.what;
    }
}

struct LongCase {
    const char* what;
    QString suggested;
    int number;
    QString ending; // what the name must end with
};

TEST(DownloadNamesTest, LongNamesFitInTheByteLimitWithTheirNumberAndExtension) {
    const QString cjk = QString(124, QChar(0x5831)) + QStringLiteral(".pdf"); // 3 bytes each: 376 bytes
    QString emoji;
    for (int i = 0; i < 100; ++i) {
        emoji += QString::fromUcs4(U"\U0001F600", 1); // 4 bytes, a surrogate pair in UTF-16
    }
    const LongCase cases[] = {
        {"CJK", cjk, 0, QStringLiteral(".pdf")},
        {"CJK numbered", cjk, 12, QStringLiteral(" (12).pdf")},
        {"ASCII", QString(300, QLatin1Char('a')) + QStringLiteral(".tar.gz"), 0, QStringLiteral("a.tar.gz")},
        {"ASCII numbered", QString(300, QLatin1Char('a')) + QStringLiteral(".tar.gz"), 3,
         QStringLiteral("a (3).tar.gz")},
        {"four-byte characters", emoji + QStringLiteral(".txt"), 1, QStringLiteral(" (1).txt")},
        {"endless first extension", QStringLiteral("a.") + QString(300, QLatin1Char('x')) + QStringLiteral(".png"), 2,
         QStringLiteral("x (2).png")},
        {"endless last extension", QStringLiteral("a.") + QString(300, QLatin1Char('x')), 2, QStringLiteral("x (2)")},
    };
    for (const auto& c : cases) {
        const QString name = c.number == 0 ? safe_download_name(c.suggested) : numbered_name(c.suggested, c.number);
        const QByteArray utf8 = name.toUtf8();
        EXPECT_LE(utf8.size(), kMaxFileNameBytes) << c.what;
        EXPECT_GT(utf8.size(), kMaxFileNameBytes - 4) << c.what << ": cut no more than a character's worth";
        EXPECT_TRUE(name.endsWith(c.ending)) << c.what << ": " << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(utf8), name) << c.what << ": a whole code point at the cut";
        const QString base = name.left(name.size() - c.ending.size());
        EXPECT_TRUE(c.suggested.startsWith(base)) << c.what;
    }
    EXPECT_EQ(numbered_name(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a (2).tar.gz"));
    EXPECT_EQ(numbered_name(QStringLiteral("plain"), 1), QStringLiteral("plain (1)"));
}

class Reservations : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
    QDir folder{dir.path()};
};

TEST_F(Reservations, AnyEntryTakesANameDanglingLinksIncluded) {
    ASSERT_TRUE(QFile(path("a.tar.gz")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(path("a (1).tar.gz")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(folder.mkdir(QStringLiteral("dir")));
    const QString outside = dir.filePath(QStringLiteral("elsewhere/target.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path("report.txt")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);

    const std::pair<const char*, const char*> cases[] = {
        {"a.tar.gz", "a (2).tar.gz"}, {"dir", "dir (1)"}, {"report.txt", "report (1).txt"},
        {"pipe", "pipe (1)"},         {"fresh", "fresh"},
    };
    for (const auto& [wanted, got] : cases) {
        const auto reserved = reserve_download_name(folder, QString::fromUtf8(wanted));
        ASSERT_TRUE(reserved) << wanted << ": " << reserved.error().toStdString();
        EXPECT_EQ(reserved->name(), QString::fromUtf8(got)) << wanted;
        EXPECT_TRUE(still_reserved(folder, *reserved)) << wanted;
    }
    EXPECT_FALSE(QFileInfo::exists(outside)) << "the dangling link was followed";
    EXPECT_TRUE(QFileInfo(path("report.txt")).isSymLink());
}

TEST_F(Reservations, NamesTakenTogetherAreAllDifferent) {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::vector<QString>> names(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (auto r = reserve_download_name(folder, QStringLiteral("same.txt")); r) {
                    names[t].push_back(r->name());
                }
            }
        });
    }
    threads.clear();
    std::set<QString> all;
    for (const auto& list : names) {
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_TRUE(all.contains(QStringLiteral("same.txt")));
    EXPECT_TRUE(all.contains(QStringLiteral("same (199).txt")));
}

TEST_F(Reservations, AReleaseRemovesOnlyTheEmptyFileItMade) {
    const auto kept = reserve_download_name(folder, QStringLiteral("kept.txt"));
    const auto dropped = reserve_download_name(folder, QStringLiteral("dropped.txt"));
    ASSERT_TRUE(kept && dropped);
    {
        QFile written(path("kept.txt"));
        ASSERT_TRUE(written.open(QIODevice::Append));
        written.write("the user's words");
    }
    EXPECT_FALSE(still_reserved(folder, *kept));
    release_reservation(folder, *kept);
    EXPECT_TRUE(QFileInfo::exists(path("kept.txt")));
    release_reservation(folder, *dropped);
    EXPECT_FALSE(QFileInfo::exists(path("dropped.txt")));

    // A file put in place of the reservation is someone else's.
    const auto replaced = reserve_download_name(folder, QStringLiteral("replaced.txt"));
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(QFile::remove(path("replaced.txt")));
    ASSERT_TRUE(QFile(path("replaced.txt")).open(QIODevice::WriteOnly));
    EXPECT_FALSE(still_reserved(folder, *replaced));
    release_reservation(folder, *replaced);
    EXPECT_TRUE(QFileInfo::exists(path("replaced.txt")));
}

TEST_F(Reservations, AFolderThatCannotTakeFilesIsAnError) {
    // A path through a plain file: refused as it is for root too, unlike a folder without write permission.
    ASSERT_TRUE(QFile(path("plain")).open(QIODevice::WriteOnly));
    const QDir unusable(path("plain"));
    const auto reserved = reserve_download_name(unusable, QStringLiteral("x"));
    ASSERT_FALSE(reserved);
    EXPECT_FALSE(reserved.error().isEmpty());
    EXPECT_FALSE(make_part_file(unusable));
}

TEST_F(Reservations, PartFilesAreHiddenAndDistinct) {
    const auto a = make_part_file(folder);
    const auto b = make_part_file(folder);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(a->startsWith(QLatin1Char('.')));
    EXPECT_FALSE(a->contains(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(folder.filePath(*a)).isFile());
}

} // namespace
} // namespace orvane::framework::services
