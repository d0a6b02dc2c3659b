#include "framework/services/single_instance.hpp"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::framework::services {
namespace {

const QString app_id = QStringLiteral("app.veldaro.orvane.desktop");

// The running copy lives on a thread of its own so that the copy under test can block on the hand-over.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_dir_.isValid());
        saved_runtime_dir_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_dir_.path().toLocal8Bit());
        thread_.start();
    }

    void TearDown() override {
        if (primary_ != nullptr) {
            QMetaObject::invokeMethod(
                primary_, [p = primary_] { delete p; }, Qt::BlockingQueuedConnection);
        }
        thread_.quit();
        thread_.wait();
        qputenv("XDG_RUNTIME_DIR", saved_runtime_dir_);
    }

    bool start_primary() {
        primary_ = new SingleInstance(app_id);
        primary_->moveToThread(&thread_);
        QObject::connect(primary_, &SingleInstance::secondInstance, &receiver_, [this](QStringList args, QString cwd) {
            received_.append({args, cwd});
        });
        bool acquired = false;
        QMetaObject::invokeMethod(
            primary_, [&] { acquired = primary_->acquire({QStringLiteral("first")}, QStringLiteral("/")); },
            Qt::BlockingQueuedConnection);
        return acquired;
    }

    QTemporaryDir runtime_dir_;
    QByteArray saved_runtime_dir_;
    QThread thread_;
    SingleInstance* primary_ = nullptr;
    QObject receiver_;
    QList<std::pair<QStringList, QString>> received_;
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
    EXPECT_EQ(received_.first().first, args);
    EXPECT_EQ(received_.first().second, QStringLiteral("/some/where"));

    SingleInstance third(app_id);
    EXPECT_FALSE(third.acquire({}, QStringLiteral("/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received_.size() == 2; }, 5000));
    EXPECT_TRUE(received_.last().first.isEmpty());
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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the file stays behind with nobody listening, as after a crash
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));

    ASSERT_TRUE(start_primary());
    SingleInstance second(app_id);
    EXPECT_FALSE(second.acquire({QStringLiteral("again")}, QStringLiteral("/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.isEmpty(); }, 5000));
    EXPECT_EQ(received_.first().first, QStringList{QStringLiteral("again")});
}

TEST_F(SingleInstanceTest, SocketOfAnotherUserIsNeitherUsedNorReplaced) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    const QByteArray path = SingleInstance(app_id).socket_path().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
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
    SingleInstance second(app_id);
    EXPECT_FALSE(second.acquire({QStringLiteral("after garbage")}, QStringLiteral("/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received_.isEmpty(); }, 5000));
    EXPECT_EQ(received_.size(), 1);
    EXPECT_EQ(received_.first().first, QStringList{QStringLiteral("after garbage")});
}

} // namespace
} // namespace orvane::framework::services
