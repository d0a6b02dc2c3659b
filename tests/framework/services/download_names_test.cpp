/*
 * Tests how a download gets its final name and file. A suggested name is cut down to a plain name
 * within the folder. Over-long names are trimmed to kMaxFileNameBytes while keeping the number and
 * extension. A download part is created by make_download_part as a hidden, locked anchor plus a
 * target name that starts with it. The engine's data arrives as the target, written first as
 * target + ".download" and then renamed. publish_download then moves it to the first free real
 * name, discard_download_part removes it, and remove_download_leftovers clears what killed runs
 * left.
 */
#include "framework/services/download_names.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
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

// A number of 0 checks safe_download_name; any other number checks numbered_name with that number.
struct LongCase {
    const char* what;
    QString suggested;
    int number;
    QString ending; // what the name must end with
};

// Each result must fit the byte limit yet lose fewer than 4 bytes, the widest UTF-8 character. It
// must end with the expected suffix, decode back unchanged, and have a remaining base that is a
// prefix of the suggestion. A long last extension is cut as part of the name, so the number goes
// at the very end.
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
        // Removing the expected ending must leave only a cut of the original, so nothing besides
        // the number and extension is inserted.
        const QString base = name.left(name.size() - c.ending.size());
        EXPECT_TRUE(c.suggested.startsWith(base)) << c.what;
    }
    // ".tar.gz" is kept as one extension, and the number goes before it.
    EXPECT_EQ(numbered_name(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a (2).tar.gz"));
    EXPECT_EQ(numbered_name(QStringLiteral("plain"), 1), QStringLiteral("plain (1)"));
}

// Each test gets a fresh temporary directory, and `folder` is built from it after `dir` because it
// is declared later.
class Parts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return folder.filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    QStringList entries() const {
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A part whose data has arrived as the web engine leaves it: written as "<target>.download", then renamed.
    DownloadPart arrived(const QByteArray& bytes) const {
        auto part = make_download_part(folder);
        EXPECT_TRUE(part) << part.error().toStdString();
        write(part->target() + QStringLiteral(".download"), bytes);
        EXPECT_TRUE(QFile::rename(path(part->target() + QStringLiteral(".download")), path(part->target())));
        return std::move(*part);
    }
    // Tries a non-blocking exclusive flock on a separate open. Failing means another descriptor
    // holds the lock. A missing file gives false.
    bool held(const QString& name) const {
        const int fd = ::open(QFile::encodeName(path(name)).constData(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return locked;
    }
    QTemporaryDir dir;
    QDir folder{dir.path()};
};

// Until publishing, every entry in the folder is hidden and "report.pdf" stays free. Afterwards
// that name is the only entry: the anchor is gone and the contents are kept.
TEST_F(Parts, NothingCarriesTheRealNameUntilTheDownloadIsPublished) {
    auto part = make_download_part(folder);
    ASSERT_TRUE(part) << part.error().toStdString();
    EXPECT_TRUE(part->anchor().startsWith(QStringLiteral(".orvane-download-")));
    EXPECT_TRUE(part->target().startsWith(part->anchor()));
    EXPECT_TRUE(held(part->anchor())) << "the anchor marks the download as running";
    write(part->target() + QStringLiteral(".download"), "half");
    EXPECT_EQ(free_download_name(folder, QStringLiteral("report.pdf")), QStringLiteral("report.pdf"));
    for (const auto& name : entries()) {
        EXPECT_TRUE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
    ASSERT_TRUE(QFile::rename(path(part->target() + QStringLiteral(".download")), path(part->target())));
    const auto saved = publish_download(folder, std::move(*part), QStringLiteral("report.pdf"));
    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_EQ(*saved, QStringLiteral("report.pdf"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("report.pdf")});
    EXPECT_EQ(read(*saved), "half");
}

// Any entry standing at publish time makes the name taken: a file, a directory, a dangling symlink
// or a FIFO. With "a.tar.gz" and "a (1).tar.gz" both present, the next number is 2. The rows share
// one folder and run in order.
TEST_F(Parts, ANameTakenByAnyEntryWhenTheDownloadEndsIsPassedOver) {
    const QString outside = dir.filePath(QStringLiteral("elsewhere/target.txt"));
    struct Case {
        const char* wanted;
        const char* saved;
        std::function<void()> take; // what stands in the folder by the time the download ends
    };
    const Case cases[] = {
        {"a.tar.gz", "a (2).tar.gz",
         [&] {
             write(QStringLiteral("a.tar.gz"), "user");
             write(QStringLiteral("a (1).tar.gz"), "user");
         }},
        {"dir", "dir (1)", [&] { ASSERT_TRUE(folder.mkdir(QStringLiteral("dir"))); }},
        {"report.txt", "report (1).txt",
         [&] {
             ASSERT_EQ(
                 ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path("report.txt")).constData()),
                 0);
         }},
        {"pipe", "pipe (1)", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0); }},
        {"fresh", "fresh", [] {}},
    };
    for (const auto& c : cases) {
        auto part = arrived(c.wanted);
        c.take();
        const auto saved = publish_download(folder, std::move(part), QString::fromUtf8(c.wanted));
        ASSERT_TRUE(saved) << c.wanted << ": " << saved.error().toStdString();
        EXPECT_EQ(*saved, QString::fromUtf8(c.saved)) << c.wanted;
        EXPECT_EQ(read(*saved), QByteArray(c.wanted)) << c.wanted;
    }
    EXPECT_EQ(read(QStringLiteral("a.tar.gz")), "user");
    // The link must be seen as taken, not written through, so nothing appears at its target.
    EXPECT_FALSE(QFileInfo::exists(outside)) << "the dangling link was followed";
    EXPECT_TRUE(QFileInfo(path("report.txt")).isSymLink());
    for (const auto& name : entries()) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << "left behind: " << name.toStdString();
    }
}

// 200 parts are prepared up front, then 8 threads publish them all under one name at once.
// Distinct names and distinct contents show that no part overwrote another. "same (199).txt"
// together with 200 entries shows the numbers 1 to 199 were used with nothing left over.
TEST_F(Parts, DownloadsEndingTogetherGetDifferentNames) {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::vector<DownloadPart>> parts(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            parts[t].push_back(arrived(QByteArray::number(t * kEach + i)));
        }
    }
    std::vector<std::vector<QString>> names(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (auto& part : parts[t]) {
                if (auto saved = publish_download(folder, std::move(part), QStringLiteral("same.txt")); saved) {
                    names[t].push_back(*saved);
                }
            }
        });
    }
    // Destroying the jthreads joins them, so `names` is complete before it is read.
    threads.clear();
    std::set<QString> all;
    std::set<QByteArray> contents;
    for (const auto& list : names) {
        all.insert(list.begin(), list.end());
        for (const auto& name : list) {
            contents.insert(read(name));
        }
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(contents.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_TRUE(all.contains(QStringLiteral("same.txt")));
    EXPECT_TRUE(all.contains(QStringLiteral("same (199).txt")));
    EXPECT_EQ(entries().size(), kThreads * kEach);
}

TEST_F(Parts, FailuresAreErrorsAndLeaveNothing) {
    // A path through a plain file: refused as it is for root too, unlike a folder without write permission.
    write(QStringLiteral("plain"), "");
    // A path through a plain file cannot become a folder, so the part cannot be made.
    const auto made = make_download_part(QDir(path("plain")));
    ASSERT_FALSE(made);
    EXPECT_FALSE(made.error().isEmpty());

    auto part = make_download_part(folder);
    ASSERT_TRUE(part);
    // The engine never produced its target.
    const auto saved = publish_download(folder, std::move(*part), QStringLiteral("x"));
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().isEmpty());
    // The failed publish removes its anchor as well, leaving only the file made above.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("plain")});

    auto dropped = arrived("dropped");
    discard_download_part(folder, std::move(dropped));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("plain")});
}

// Only the five killed entries are removed. The kept ones differ by being a symlink or a
// directory, by a random part of another length or with an underscore, by a ".txt" suffix, by a
// missing leading dot, or by being the user's own file. The running part survives because its
// anchor is still locked.
TEST_F(Parts, TheNextStartRemovesOnlyWhatKilledDownloadsLeft) {
    // A killed run's download, and what an earlier version left (the engine wrote to "<anchor>.download").
    const QStringList killed{QStringLiteral(".orvane-download-Ab12Cd"), QStringLiteral(".orvane-download-Ab12Cd.part"),
                             QStringLiteral(".orvane-download-Ab12Cd.part.download"),
                             QStringLiteral(".orvane-download-zZ9yY8"),
                             QStringLiteral(".orvane-download-zZ9yY8.download")};
    for (const auto& name : killed) {
        write(name, "partial");
    }
    const QString outside = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(outside));
    write(QStringLiteral("elsewhere/kept"), "the user's");
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/kept")).constData(),
                        QFile::encodeName(path(".orvane-download-L1nk00")).constData()),
              0);
    ASSERT_TRUE(folder.mkdir(QStringLiteral(".orvane-download-D1r000")));
    QStringList kept{QStringLiteral(".orvane-download-L1nk00"),
                     QStringLiteral(".orvane-download-D1r000"),
                     QStringLiteral(".orvane-download-abc"),
                     QStringLiteral(".orvane-download-Ab12Cd.txt"),
                     QStringLiteral(".orvane-download-Ab_2Cd"),
                     QStringLiteral("orvane-download-Ab12Cd"),
                     QStringLiteral("report.pdf")};
    // Skips the symlink and the directory made above; only the rest get content written.
    for (const auto& name : kept.mid(2)) {
        write(name, "user");
    }
    // The directory is added only after the writes, since it must not be written as a file.
    kept << QStringLiteral("elsewhere");
    // A download running now, in another copy sharing the folder.
    auto running = arrived("running");
    write(running.target() + QStringLiteral(".download"), "more");
    kept << running.anchor() << running.target() << running.target() + QStringLiteral(".download");

    EXPECT_EQ(remove_download_leftovers(folder), killed.size());
    kept.sort();
    EXPECT_EQ(entries(), kept);
    EXPECT_EQ(read(QStringLiteral("elsewhere/kept")), "the user's");

    // Once the running part is discarded, nothing is left for a later cleanup to remove.
    discard_download_part(folder, std::move(running));
    EXPECT_EQ(remove_download_leftovers(folder), 0);
}

} // namespace
} // namespace orvane::framework::services
