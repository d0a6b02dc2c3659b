// The public executable, copied into an install layout in a temporary folder: with a running copy it hands the
// start over to the program's real single-instance service; without one it becomes the program, which here is a
// recorder of its command line and environment.
#include "framework/services/single_instance.hpp"
#include "launcher/socket_path.hpp"
#include "support/running_copy.hpp"
#include "support/temp_dir.hpp"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::launcher {
namespace {

namespace fs = std::filesystem;
using framework::services::SingleInstance;
using test_support::read_bytes;

// Matches the layout of /proc/self/cmdline and /proc/self/environ, which the recorder copies. Each
// part is followed by a NUL, the last one too, so {"a", ""} gives "a\0\0".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        out += part;
        out.push_back('\0');
    }
    return out;
}

// What a finished launcher left: its exit code, or 128 plus the signal number if it was killed,
// and everything it wrote to standard error.
struct Ended {
    int code = -1;
    std::string error_output;
};

// The user id that the root-only tests switch a listener to or hand a socket file to.
constexpr uid_t nobody = 65534;

// A process of user `nobody` listening at a socket path: it binds the name first (so the file is this user's, as
// after a race or in a folder others may enter), then becomes `nobody` and listens. It counts what it is sent.
struct Stranger {
    // Child pid, the write end whose closing tells the child to stop, and the read end for its
    // report. Each is -1 when absent.
    pid_t pid = -1;
    int stop_fd = -1;
    int report_fd = -1;

    static Stranger listen_at(const std::string& path) {
        int ready[2], stop[2], report[2];
        // ready tells the parent that bind, the user switch and listen all succeeded. stop ends
        // the loop once its write end closes. report carries the two counts back.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
            return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only system calls from here: the test process has other threads.
            ::close(ready[0]), ::close(stop[1]), ::close(report[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            // Binding before the switch makes the socket file belong to the test's user while the
            // listener runs as `nobody`. Groups, gid and uid are dropped in this order because
            // after setresuid the process could no longer change the others. Any failure exits 3
            // without writing to ready.
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                ::setresuid(nobody, nobody, nobody) != 0 || ::listen(fd, 8) != 0) {
                ::_exit(3);
            }
            (void)!::write(ready[1], "r", 1);
            long counts[2] = {0, 0}; // connections, bytes
            for (;;) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
                // A failed poll, such as one interrupted by a signal, retries instead of ending
                // the count.
                if (::poll(fds, 2, -1) < 0) {
                    continue;
                }
                // Closing the stop pipe's write end makes it readable, and this ends the loop even
                // if a connection is pending.
                if (fds[1].revents != 0) {
                    break;
                }
                const int connection = ::accept(fd, nullptr, nullptr);
                if (connection < 0) {
                    continue;
                }
                ++counts[0];
                char buffer[4096];
                // Each connection is read until the peer closes it, so bytes counts everything
                // every client sent.
                for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;) {
                    counts[1] += n;
                }
                ::close(connection);
            }
            (void)!::write(report[1], counts, sizeof counts);
            ::_exit(0);
        }
        ::close(ready[1]), ::close(stop[0]), ::close(report[1]);
        char byte = 0;
        // Blocks until the child writes to ready or exits. If it exits first, its write end
        // closes, read returns 0 and listening is false.
        const bool listening = pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        Stranger stranger{pid, stop[1], report[0]};
        // stop() closes the pipes and reaps the child. pid is then cleared so the caller's check
        // on pid fails.
        if (!listening) {
            stranger.stop();
            stranger.pid = -1;
        }
        return stranger;
    }

    // Ends the process; what it saw: {connections, bytes}.
    std::pair<long, long> stop() {
        // Both counts stay -1 when no report is read, for example after the child exited with 3.
        long counts[2] = {-1, -1};
        if (stop_fd >= 0) {
            ::close(stop_fd);
            stop_fd = -1;
        }
        if (report_fd >= 0) {
            (void)!::read(report_fd, counts, sizeof counts);
            ::close(report_fd);
            report_fd = -1;
        }
        if (pid > 0) {
            ::waitpid(pid, nullptr, 0);
        }
        return {counts[0], counts[1]};
    }
};

// Adds a temporary install tree to the base fixture, with the launcher in bin and the program
// under libexec. The base supplies runtime_dir_, app_id, start_primary() and received_ as they are
// used below.
class LauncherTest : public test_support::RunningCopyTest {
protected:
    void SetUp() override {
        RunningCopyTest::SetUp();
        // An ASSERT inside the base SetUp returns only from that function, so its fatal failure is
        // checked again here.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(root_.isValid());
        fs::create_directories(launcher_path().parent_path());
        fs::copy_file(ORVANE_LAUNCHER, launcher_path());
        fs::create_directories(record_folder());
    }

    fs::path root() const { return root_.path().toStdString(); }
    // The layout program_for maps: the launcher in bin, and the program in its own folder under
    // libexec beside bin.
    fs::path launcher_path() const { return root() / "bin" / "orvane-desktop"; }
    fs::path program_path() const { return root() / "libexec" / "orvane-desktop" / "orvane-desktop"; }
    fs::path record_folder() const { return root() / "record"; }

    // Installs the given executable as the program. The recorder is the default;
    // ORVANE_EARLY_CHECK is used where the program's own single-instance check must run.
    void install_program(const char* stand_in = ORVANE_RECORDER) {
        fs::create_directories(program_path().parent_path());
        fs::copy_file(stand_in, program_path());
    }

    // PATH, the runtime folder the running copy listens in and the recorder's folder, with any
    // extras appended in order. The order matters because environ is compared byte for byte.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) const {
        std::vector<std::string> env{"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime_dir_.path().toStdString(),
                                     "ORVANE_RECORD_TO=" + record_folder().string()};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    struct Started {
        pid_t pid = -1;
        int error_pipe = -1;
    };

    Ended run(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const fs::path& cwd = "/") const {
        return finish(start(args, env, cwd));
    }

    Started start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& cwd = "/") const {
        // argv and envp point into args and env, which outlive the spawn call.
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& entry : env) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        int pipe_fds[2];
        // The launcher's stderr goes into this pipe. Its copy of the read end is closed and the
        // parent closes its write end after spawning, so reads in finish() reach end of file once
        // the launcher's side is gone.
        EXPECT_EQ(::pipe(pipe_fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        // The child starts in cwd, which a hand-over passes on to the running copy.
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, launcher_path().c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        // On failure the default Started has pid -1, which finish() turns into code -1.
        if (spawned != 0) {
            ::close(pipe_fds[0]);
            ADD_FAILURE() << "cannot start the launcher: " << std::strerror(spawned);
            return {};
        }
        return {pid, pipe_fds[0]};
    }

    static Ended finish(Started started) {
        Ended ended;
        if (started.pid < 0) {
            return ended;
        }
        char buffer[4096];
        // stderr is drained before waitpid, so a launcher writing more than the pipe holds cannot
        // block while the test waits for it to exit.
        for (ssize_t n; (n = ::read(started.error_pipe, buffer, sizeof buffer)) > 0;) {
            ended.error_output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(started.error_pipe);
        int status = 0;
        ::waitpid(started.pid, &status, 0);
        // A signal death maps to 128 plus its number, above the 7 and 101 that the tests expect.
        ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return ended;
    }

    // A socket in the running copy's place that listens but leaves every connection to the test.
    int listen_in_place() const {
        // Bound at the same path the launcher computes. SOCK_CLOEXEC keeps spawned launchers from
        // inheriting it, and the backlog of 4 queues connections until the test accepts them by
        // hand.
        const std::string path = socket_path(app_id.toStdString());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }

    QTemporaryDir root_;
};

// The recorder exits 7, so code 7 shows the program itself ran. Its copies must match args and env
// exactly, including the empty argument, invalid UTF-8, and '=' or empty values.
TEST_F(LauncherTest, WithoutARunningCopyTheProgramGetsTheSameCommandLineAndEnvironment) {
    install_program();
    // argv[0] as a desktop or a shell gives it, not the launcher's path.
    const std::vector<std::string> args{"orvane-desktop", "orvane://open?tab=mail", "",
                                        "two words",      "broken \xff\xfe bytes",  "--flag=a=b"};
    const auto env = environment({"XDG_ACTIVATION_TOKEN=token-1", "ODD=a=b c", "EMPTY="});
    const Ended ended = run(args, env);
    EXPECT_EQ(ended.code, 7) << "the program's exit code; output: " << ended.error_output;
    EXPECT_EQ(read_bytes(record_folder() / "cmdline"), joined(args));
    EXPECT_EQ(read_bytes(record_folder() / "environ"), joined(env));
}

TEST_F(LauncherTest, WithoutTheProgramItStopsWithAMessageAndCode101) {
    const Ended ended = run({"orvane-desktop", "orvane://open"}, environment());
    // A missing program file gives 101 and one line naming the full program path and the error
    // text.
    EXPECT_EQ(ended.code, 101);
    EXPECT_EQ(ended.error_output, "error while running Orvane Desktop: cannot start " + program_path().string() +
                                      ": No such file or directory\n");
}

TEST_F(LauncherTest, ARunningCopyGetsTheStartAndTheProgramIsNotStarted) {
    install_program();
    // The primary copy listens at the socket, so each launcher run should hand over and exit 0.
    ASSERT_TRUE(start_primary());
    const fs::path cwd = root() / "földer with space";
    fs::create_directories(cwd);
    // Read by the running copy exactly as it reads its own command line.
    const std::vector<std::string> args{"orvane-desktop",
                                        "orvane://open?thread=%20t_1-x%20",
                                        "",
                                        "ünïcode \xf0\x9f\x98\x80",
                                        "broken \xff \xe2\x82( \xed\xa0\x80 \xc3",
                                        "\xef\xbb\xbf"
                                        "after a byte order mark"};
    struct Case {
        std::vector<std::string> env;
        QString token;
    };
    // XDG_ACTIVATION_TOKEN wins over DESKTOP_STARTUP_ID when both are set, and with neither the
    // token is empty.
    const std::vector<Case> cases{
        {{"XDG_ACTIVATION_TOKEN=wayland-token", "DESKTOP_STARTUP_ID=x11-id"}, QStringLiteral("wayland-token")},
        {{"DESKTOP_STARTUP_ID=x11-id"}, QStringLiteral("x11-id")},
        {{}, QString()},
    };
    for (const Case& c : cases) {
        const Ended ended = run(args, environment(c.env), cwd);
        EXPECT_EQ(ended.code, 0) << ended.error_output;
    }
    // Hand-overs arrive through the event loop, so the test waits for one per case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received_.size() == int(cases.size()); }, 5000));
    QStringList expected;
    for (const auto& arg : args) {
        // Decoded as the program decodes its own argv, so malformed bytes yield the same QString
        // on both sides.
        expected.append(QString::fromLocal8Bit(arg));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received_[int(i)].args, expected);
        EXPECT_EQ(received_[int(i)].cwd, QString::fromLocal8Bit(cwd.string()));
        EXPECT_EQ(received_[int(i)].token, cases[i].token) << i;
    }
    // No cmdline file means the recorder never ran.
    EXPECT_FALSE(fs::exists(record_folder() / "cmdline")) << "the program was started beside the running copy";
}

TEST_F(LauncherTest, AStaleSocketOfACrashedCopyStartsTheProgram) {
    install_program();
    // A socket file with nobody listening: a connection to it is refused, which must count as no
    // running copy.
    const std::string path = socket_path(app_id.toStdString());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the file stays with nobody listening
    // Code 7 and a one-part command line show the program started normally.
    EXPECT_EQ(run({"orvane-desktop"}, environment()).code, 7);
    EXPECT_EQ(read_bytes(record_folder() / "cmdline"), joined({"orvane-desktop"}));
}

// A copy that is ending still holds its socket for a moment: it takes the connection and closes it unanswered.
// Both the launcher and then the program's own check meet it; neither may count that as a hand-over.
TEST_F(LauncherTest, ACopyThatClosesWithoutAnAnswerLeavesTheStartToTheProgram) {
    // The program here runs its own check and records its command line only if that check keeps
    // the start.
    install_program(ORVANE_EARLY_CHECK);
    const int listener = listen_in_place();
    const std::vector<std::string> args{"orvane-desktop", "orvane://open?tab=mail"};
    // start rather than run: the launcher must keep running while this test plays the ending copy
    // on the listener.
    const Started started = start(args, environment());
    // Two connections come in order, first from the launcher and then from the program's check
    // after the launcher gave up.
    for (const char* who : {"the launcher", "the program's own check"}) {
        pollfd waiter{listener, POLLIN, 0};
        ASSERT_EQ(::poll(&waiter, 1, 30000), 1) << who << " never connected";
        const int connection = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(connection, 0);
        char head[4];
        // Waits for the first four bytes, which shows a message was sent, then closes without any
        // reply.
        EXPECT_EQ(::recv(connection, head, sizeof head, MSG_WAITALL), 4) << "the message of " << who << " never came";
        ::close(connection);
    }
    ::close(listener);
    // With both connections dropped unanswered, the program should go on, record and exit 7.
    const Ended ended = finish(started);
    EXPECT_EQ(ended.code, 7) << "the program did not go on as the primary copy; output: " << ended.error_output;
    EXPECT_EQ(read_bytes(record_folder() / "cmdline"), joined(args));
}

// Another user's process listening behind a socket file of ours (bound in a race for the name, or in a folder
// others can enter) must learn nothing of a start: the arguments carry sign-in codes and links.
TEST_F(LauncherTest, AListenerOfAnotherUserIsSentNothingAndTheProgramStarts) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "listening as another user needs root";
    }
    install_program(ORVANE_EARLY_CHECK);
    const fs::path temporary = root() / "tmp";
    fs::create_directories(temporary);
    // There is no XDG_RUNTIME_DIR, so the socket goes into a private folder under this TMPDIR.
    const std::vector<std::string> env{"PATH=/usr/bin:/bin", "TMPDIR=" + temporary.string(),
                                       "ORVANE_RECORD_TO=" + record_folder().string()};
    // The test process gets the same settings, so socket_place here computes the same path the
    // launcher will.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
    const SocketPlace place = socket_place(app_id.toStdString());
    // true makes the folder if it is missing, which gives the stranger a place to bind.
    ASSERT_TRUE(socket_folder_safe(place, true));
    Stranger stranger = Stranger::listen_at(place.path);
    ASSERT_GT(stranger.pid, 0);

    // The argument carries a code, so any byte the stranger counts would be a leak.
    const std::vector<std::string> args{"orvane-desktop", "orvane://auth/callback?code=secret"};
    const Ended ended = run(args, env);
    // Stopped before the checks so the counts are final. The pair unpacks as {connections, bytes}.
    const auto [connections, bytes] = stranger.stop();
    EXPECT_EQ(ended.code, 7) << "the program did not go on as the primary copy; output: " << ended.error_output;
    EXPECT_EQ(read_bytes(record_folder() / "cmdline"), joined(args));
    EXPECT_GE(connections, 1) << "nobody connected, so the peer check was never reached";
    EXPECT_EQ(bytes, 0) << "the other user's process received the start";
}

TEST_F(LauncherTest, ASocketOfAnotherUserIsNeverContacted) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    install_program();
    const int fd = listen_in_place();
    // The file now belongs to another user id. The launcher must pass it over by owner without
    // connecting, and the program still starts with code 7.
    ASSERT_EQ(::chown(socket_path(app_id.toStdString()).c_str(), 65534, 65534), 0);
    EXPECT_EQ(run({"orvane-desktop", "orvane://open?code=secret"}, environment()).code, 7);
    pollfd waiter{fd, POLLIN, 0};
    // A poll with zero timeout: a queued connection would make the listener readable, so 0 means
    // none was made.
    EXPECT_EQ(::poll(&waiter, 1, 0), 0) << "the other user's socket was contacted";
    ::close(fd);
}

// The launcher and the program's service must meet at one socket, or every second start pays for a whole program.
TEST_F(LauncherTest, SocketPathIsTheOneTheProgramListensOn) {
    // Each case sets XDG_RUNTIME_DIR and TMPDIR, then compares the launcher's socket_path with the
    // one SingleInstance computes. They must agree whether the folder has trailing slashes, is
    // missing or is reached through a link.
    QTemporaryDir temporary;
    const QString linked = temporary.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(runtime_dir_.path(), linked));
    // Saved so that TMPDIR can be put back after the loop.
    const QByteArray saved_tmpdir = qgetenv("TMPDIR");
    struct Case {
        const char* name;
        QByteArray runtime_dir;
        QByteArray tmpdir;
    };
    const std::vector<Case> cases{
        {"runtime folder", runtime_dir_.path().toLocal8Bit(), {}},
        {"runtime folder with trailing slashes", runtime_dir_.path().toLocal8Bit() + "//", {}},
        {"missing runtime folder", runtime_dir_.path().toLocal8Bit() + "/gone", linked.toLocal8Bit() + "/"},
        {"no runtime folder, temporary folder through a link", {}, linked.toLocal8Bit()},
        {"neither", {}, {}},
    };
    for (const Case& c : cases) {
        // An empty QByteArray means unset rather than empty, so the "neither" case removes both
        // variables.
        c.runtime_dir.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", c.runtime_dir);
        c.tmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", c.tmpdir);
        EXPECT_EQ(socket_path(app_id.toStdString()), SingleInstance(app_id).socket_path().toStdString()) << c.name;
    }
    saved_tmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved_tmpdir);
}

} // namespace
} // namespace orvane::launcher
