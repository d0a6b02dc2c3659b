// AppHandle::restart(): the old copy ends with code 0 and a new copy starts with the same arguments.
#include "framework/app_builder.hpp"
#include "support/web_engine_main.hpp"

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fw = orvane::framework;

namespace {

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// The program under test: the first copy loads a page, then restarts; the second copy records itself and ends.
int run_copy(const std::filesystem::path& log, const std::string& extra) {
    const bool first = lines(log).empty();
    std::ofstream(log, std::ios::app) << (first ? "first " : "second ") << extra << std::endl;

    fw::AppContext context;
    context.identity = {"Restart Test", "1.0.0", "test.orvane.restart"};
    fw::WindowConfig window;
    window.label = "page";
    window.url = fw::WebviewUrl::external("data:text/html,<p>restart</p>");
    window.on_page_load = [first](fw::Window&, const fw::PageLoadEvent& event) {
        (void)event;
        (void)first;
    };
    context.windows.push_back(window);

    fw::AppBuilder builder;
    builder.plugin(fw::plugins::single_instance([](fw::AppHandle&, std::vector<std::string>, std::string) {}))
        .setup([first, log](fw::AppHandle& app) -> std::expected<void, std::string> {
            QTimer::singleShot(first ? 1500 : 500, [app, first, log]() mutable {
                if (first) {
                    app.restart();
                } else {
                    std::ofstream(log, std::ios::app) << "second done" << std::endl;
                    app.exit(0);
                }
            });
            return {};
        });
    const auto code = builder.run(std::move(context));
    if (!code) {
        std::ofstream(log, std::ios::app) << "error " << code.error() << std::endl;
        return 101;
    }
    return *code;
}

std::string self_path;

TEST(Restart, OldCopyEndsWithZeroAndANewCopyStartsWithTheSameArguments) {
    const auto dir = std::filesystem::temp_directory_path() / ("orvane-restart-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto log = dir / "log";
    const std::string log_arg = log.string();
    std::vector<char*> argv{self_path.data(), const_cast<char*>("--copy"), const_cast<char*>(log_arg.c_str()),
                            const_cast<char*>("marker-argument"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self_path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the old copy died with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The new copy is detached from us; its last line says it ran to its end. A web engine can take long to start
    // on a busy machine: the deadline only guards against a copy that never comes.
    for (int i = 0; i < 3000 && lines(log).size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(lines(log), (std::vector<std::string>{"first marker-argument", "second marker-argument", "second done"}))
        << "waited 300 s for the new copy to log its end";
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--copy") {
        // A copy runs under the environment of the test that started it (environ, temporary home included).
        return run_copy(argv[2], argv[3]);
    }
    self_path = std::filesystem::canonical("/proc/self/exe").string();
    return orvane::test_support::run_web_engine_tests(argc, argv, [] { return RUN_ALL_TESTS(); });
}
