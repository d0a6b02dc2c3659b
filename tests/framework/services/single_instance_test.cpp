#include "framework/services/single_instance.hpp"
#include "launcher/hand_over_message.hpp"
#include "launcher/socket_path.hpp"
#include "support/running_copy.hpp"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::framework::services {
namespace {

constexpr uid_t nobody = 65534;

sockaddr_un address_of(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    return address;
}

// Runs `body` in a child process as user `nobody` and returns its exit code. The body makes system calls only:
// the test process has other threads.
template <typename Body> int as_nobody(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The running copy lives on a thread of its own so that the copy under test can block on the hand-over.
class SingleInstanceTest : public test_support::RunningCopyTest {
protected:
    // No runtime folder: the socket goes into a folder of the user's own inside a shared temporary folder.
    void without_runtime_folder() {
        ASSERT_TRUE(shared_tmp_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(shared_tmp_.path()).constData(), 01777), 0);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared_tmp_.path()));
    }

    // A later copy hands over its one argument `arg`, and the running copy gets that alone.
    void expect_handed_over(const QString& arg) {
        SingleInstance later(app_id);
        EXPECT_FALSE(later.acquire({arg}, QStringLiteral("/")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.isEmpty(); }, 5000));
        EXPECT_EQ(received_.size(), 1);
        EXPECT_EQ(received_.first().args, QStringList{arg});
    }

    QTemporaryDir shared_tmp_;
};

TEST_F(SingleInstanceTest, SocketNameComesFromAppIdAndUser) {
    const SingleInstance instance(app_id);
    EXPECT_EQ(instance.socket_path(),
              runtime_dir_.filePath(QStringLiteral("app.veldaro.orvane.desktop-%1.sock").arg(::getuid())));
}

TEST_F(SingleInstanceTest, SecondCopyHandsOverArgumentsAndWorkingDirectory) {
    ASSERT_TRUE(start_primary());
    SingleInstance second(app_id);
    const QStringList args = {QStringLiteral("orvane://open?thread=%20t_1-x%20"), QStringLiteral("--flag"),
                              QString::fromUtf8("ünïcode arg with spaces")};
    EXPECT_FALSE(second.acquire(args, QStringLiteral("/some/where")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.isEmpty(); }, 5000));
    EXPECT_EQ(received_.first().args, args);
    EXPECT_EQ(received_.first().cwd, QStringLiteral("/some/where"));

    SingleInstance third(app_id);
    EXPECT_FALSE(third.acquire({}, QStringLiteral("/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received_.size() == 2; }, 5000));
    EXPECT_TRUE(received_.last().args.isEmpty());
}

TEST_F(SingleInstanceTest, AfterReleaseTheNextCopyBecomesPrimary) {
    ASSERT_TRUE(start_primary());
    QMetaObject::invokeMethod(
        primary_, [this] { primary_->release(); }, Qt::BlockingQueuedConnection);
    SingleInstance next(app_id);
    EXPECT_TRUE(next.acquire({QStringLiteral("restarted")}, QStringLiteral("/")));
    QTest::qWait(100);
    EXPECT_TRUE(received_.isEmpty());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedCopyDoesNotBlockStartUp) {
    const QByteArray path = SingleInstance(app_id).socket_path().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = address_of(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the file stays behind with nobody listening, as after a crash
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));

    ASSERT_TRUE(start_primary());
    expect_handed_over(QStringLiteral("again"));
}

TEST_F(SingleInstanceTest, SocketOfAnotherUserIsNeitherUsedNorReplaced) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    const QByteArray path = SingleInstance(app_id).socket_path().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = address_of(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);

    SingleInstance instance(app_id);
    EXPECT_TRUE(instance.acquire({QStringLiteral("orvane://open?code=secret")}, QStringLiteral("/")));
    pollfd waiter{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&waiter, 1, 200), 0) << "the other user's socket was contacted";
    struct stat info {};
    ASSERT_EQ(::lstat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    ::close(fd);
    ::unlink(path.constData());
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDroppedAndTheServiceKeepsWorking) {
    ASSERT_TRUE(start_primary());
    const QString path = SingleInstance(app_id).socket_path();
    const QList<QByteArray> garbage = {
        QByteArray("\xff\xff\xff\xff", 4) + QByteArray(64, 'x'), // claims 4 GiB
        QByteArray("\x00\x00\x00\x08", 4) + QByteArray("notmagic"),
        QByteArray("\x00\x00", 2),
    };
    for (const QByteArray& bytes : garbage) {
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.flush();
        socket.waitForDisconnected(300);
    }
    expect_handed_over(QStringLiteral("after garbage"));
}

// A later copy that found this one ending has already put its own socket at the path: the ending copy must leave
// that file alone, or every start from then on becomes a primary of its own.
TEST_F(SingleInstanceTest, AnEndingCopyLeavesTheSocketOfTheCopyThatTookItsPlace) {
    ASSERT_TRUE(start_primary());
    ASSERT_EQ(::unlink(QFile::encodeName(primary_->socket_path()).constData()), 0);
    QThread next_thread;
    next_thread.start();
    auto* next = new SingleInstance(app_id);
    next->moveToThread(&next_thread);
    QList<QStringList> next_received;
    QObject::connect(next, &SingleInstance::secondInstance, &receiver_,
                     [&](QStringList args) { next_received.append(args); });
    bool acquired = false;
    QMetaObject::invokeMethod(
        next, [&] { acquired = next->acquire({QStringLiteral("next")}, QStringLiteral("/")); },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(acquired);
    end_primary();

    SingleInstance later(app_id);
    EXPECT_FALSE(later.acquire({QStringLiteral("later")}, QStringLiteral("/")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !next_received.isEmpty(); }, 5000));
    QMetaObject::invokeMethod(
        next, [next] { delete next; }, Qt::BlockingQueuedConnection);
    next_thread.quit();
    next_thread.wait();
    ASSERT_EQ(next_received.size(), 1);
    EXPECT_EQ(next_received.first(), QStringList{QStringLiteral("later")});
    EXPECT_TRUE(received_.isEmpty());
}

// Without a runtime folder the socket is in a folder another user can neither enter nor replace, and a socket
// file they leave at the old shared place changes nothing.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderAnotherUserCanNeitherPlantNorIntercept) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    without_runtime_folder();
    const QByteArray shared_place =
        QFile::encodeName(shared_tmp_.filePath(QStringLiteral("%1-%2.sock").arg(app_id).arg(::getuid())));
    const QString socket = SingleInstance(app_id).socket_path();
    const QByteArray path = QFile::encodeName(socket);
    const QByteArray folder = QFile::encodeName(QFileInfo(socket).path());
    const QByteArray moved = folder + ".moved";
    EXPECT_EQ(as_nobody([&] {
                  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  const sockaddr_un address = address_of(shared_place);
                  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                  return bound && ::listen(fd, 4) == 0 ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(start_primary());
    // 0: refused everything; 1: could bind in the folder; 2: could remove the socket or the folder.
    const int outcome = as_nobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = address_of(path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return 1;
        }
        return ::unlink(path.constData()) == 0 || ::rename(folder.constData(), moved.constData()) == 0 ? 2 : 0;
    });
    EXPECT_EQ(outcome, 0);
    expect_handed_over(QStringLiteral("orvane://open?code=secret"));
}

// Should the modes ever let another user reach the socket, their connection is dropped unread and unanswered.
TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsDropped) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    without_runtime_folder();
    ASSERT_TRUE(start_primary());
    const QByteArray path = QFile::encodeName(primary_->socket_path());
    const QByteArray folder = QFile::encodeName(QFileInfo(primary_->socket_path()).path());
    ASSERT_EQ(::chmod(folder.constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    const std::string message = launcher::hand_over_message({"orvane-desktop", "orvane://open?tab=files"}, "/", "");
    // 0: dropped unanswered; 1: could not connect; 2: answered.
    const int outcome = as_nobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = address_of(path);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return 1;
        }
        (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char reply = 0;
        return ::recv(fd, &reply, 1, 0) == 1 ? 2 : 0;
    });
    EXPECT_EQ(outcome, 0);
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0); // a copy of this user's would not use the folder as it was
    expect_handed_over(QStringLiteral("own"));
}

// A folder another user made at the private folder's name is not used: this copy runs on its own.
TEST_F(SingleInstanceTest, APlantedFolderIsNotUsed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    without_runtime_folder();
    const QString folder = QFileInfo(SingleInstance(app_id).socket_path()).path();
    const QByteArray name = QFile::encodeName(folder);
    ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
    ASSERT_EQ(::chown(name.constData(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    SingleInstance instance(app_id);
    EXPECT_TRUE(instance.acquire({QStringLiteral("orvane://open?code=secret")}, QStringLiteral("/")));
    EXPECT_TRUE(QDir(folder).isEmpty()) << "something was made in the other user's folder";
}

} // namespace
} // namespace orvane::framework::services
