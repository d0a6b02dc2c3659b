/*
 * Tests Notifications against a private D-Bus session bus started once per test suite.
 * PrivateSessionBus spawns dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it. When a test
 * calls start_server, a NotificationServer is registered on its own thread and connection under
 * the notification service name, and TearDown releases it again. Without a server, notify fails
 * with a reason; with one, the server receives the title and body unchanged and the id it returns
 * comes back.
 */
#include "framework/services/notifications.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>
#include <QVariantMap>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the daemon inherits this process's environment.
extern char** environ;

namespace orvane::framework::services {
namespace {

// A private session bus for this test program, with no activatable services so that nothing installed on the
// machine answers; QDBusConnection::sessionBus() reads the address on first use.
class PrivateSessionBus {
public:
    // Writes a config file, spawns dbus-daemon with its address printed to a pipe, and reads that
    // address up to the newline, waiting at most 10 s per character. If any step fails, address_
    // stays empty and ok() is false, which each test asserts first.
    PrivateSessionBus() {
        char config_path[] = "/tmp/orvane-test-bus-XXXXXX";
        const int config_fd = ::mkstemp(config_path);
        if (config_fd < 0) {
            return;
        }
        config_ = config_path;
        const std::string config = "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        const bool written = ::write(config_fd, config.data(), config.size()) == ssize_t(config.size());
        ::close(config_fd);
        if (!written) {
            return;
        }
        const std::string config_arg = "--config-file=" + config_;
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        pollfd waiter{fds[0], POLLIN, 0};
        while (pid_ > 0 && ::poll(&waiter, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            address_.push_back(c);
        }
        ::close(fds[0]);
        if (!address_.empty()) {
            // Must be set before anything calls QDBusConnection::sessionBus(), which is why the
            // bus starts in SetUpTestSuite.
            qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address_));
        }
    }
    // Terminates and reaps the daemon, then removes the config file.
    ~PrivateSessionBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!config_.empty()) {
            ::unlink(config_.c_str());
        }
    }
    bool ok() const { return !address_.empty(); }
    QString address() const { return QString::fromStdString(address_); }

private:
    pid_t pid_ = -1;
    std::string config_;
    std::string address_;
};

// Stand-in notification server on its own connection and thread, recording what it was asked to show.
class NotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received;

public slots:
    // Exported through ExportAllSlots with the interface's full signature. It records
    // app|summary|body and returns 41 plus the count, so the first call returns 42.
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout) {
        Q_UNUSED(replaces_id);
        Q_UNUSED(app_icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expire_timeout);
        received.append(app_name + QLatin1Char('|') + summary + QLatin1Char('|') + body);
        return 41 + uint(received.size());
    }
};

class NotificationsTest : public ::testing::Test {
protected:
    // One daemon serves every test in the suite.
    static void SetUpTestSuite() { bus_ = new PrivateSessionBus(); }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    // Registration runs on the server thread through a blocking queued call, so the connection and
    // the object share that thread. `registered` is read only after the call has returned.
    void start_server() {
        server_thread_.start();
        server_ = new NotificationServer();
        server_->moveToThread(&server_thread_);
        bool registered = false;
        QMetaObject::invokeMethod(
            server_,
            [&] {
                QDBusConnection connection = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("standin"));
                registered = connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server_,
                                                       QDBusConnection::ExportAllSlots) &&
                             connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
    }

    void TearDown() override {
        if (server_ != nullptr) {
            QMetaObject::invokeMethod(
                server_,
                [this] {
                    // Connecting with the same name returns the existing named connection, which
                    // releases the service name before it is closed and the server deleted on its
                    // own thread.
                    QDBusConnection::connectToBus(bus_->address(), QStringLiteral("standin"))
                        .unregisterService(QStringLiteral("org.freedesktop.Notifications"));
                    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
                    delete server_;
                },
                Qt::BlockingQueuedConnection);
            server_ = nullptr;
        }
        // Runs even when no server was started, so the thread is always stopped before the fixture
        // is destroyed.
        server_thread_.quit();
        server_thread_.wait();
    }

    static PrivateSessionBus* bus_;
    QThread server_thread_;
    NotificationServer* server_ = nullptr;
};

PrivateSessionBus* NotificationsTest::bus_ = nullptr;

TEST_F(NotificationsTest, WithoutAServerNothingIsShownAndTheReasonIsGiven) {
    ASSERT_TRUE(bus_->ok());
    const Notifications notifications(QStringLiteral("Orvane"));
    // Nothing owns the notification name on the private bus.
    EXPECT_FALSE(notifications.available());
    const auto result = notifications.notify(QStringLiteral("Title"), QStringLiteral("Body"));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().startsWith(QStringLiteral("the notification could not be shown")))
        << result.error().toStdString();
}

TEST_F(NotificationsTest, TitleAndBodyReachTheServerVerbatim) {
    ASSERT_TRUE(bus_->ok());
    start_server();
    const Notifications notifications(QStringLiteral("Orvane"));
    EXPECT_TRUE(notifications.available());
    const QString body = QStringLiteral("<b>not markup</b> & ünïcode\n2nd line");
    const auto result = notifications.notify(QStringLiteral("Build finished"), body);
    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    // This is the first notification the server records, so the id is 42.
    EXPECT_EQ(*result, 42u);
    QStringList received;
    // `received` is copied on the server thread so the read does not race that thread.
    QMetaObject::invokeMethod(
        server_, [&] { received = server_->received; }, Qt::BlockingQueuedConnection);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), QStringLiteral("Orvane|Build finished|") + body);
}

} // namespace
} // namespace orvane::framework::services

#include "notifications_test.moc"
