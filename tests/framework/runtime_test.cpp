// The page runtime end to end inside one real application: local and remote pages, the permission check,
// events across windows, window close handling and malformed bridge messages.
#include "embed.hpp"
#include "framework/app_builder.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/window_host.hpp"
#include "support/web_engine_main.hpp"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace fw = orvane::framework;

namespace {

// Everything the run records while the application is live; the TEST bodies only read it after the
// global environment's SetUp has run the application to its exit.
struct Observed {
    std::map<std::string, fw::Json> reports; // "<label>/<name>" -> results
    std::vector<fw::Json> pings;
    std::vector<fw::Json> remote;
    std::vector<std::string> remote_origins;
    std::vector<std::pair<std::string, std::string>> raw_answers; // callback, text
    std::vector<std::string> window_events;
    std::vector<std::string> local_loads;
    // Set once so the raw messages go out a single time, although maybe_emit_ticks runs after
    // every report, remote result and raw answer.
    bool raw_sent = false;
    // Arms the finishing timer once, whichever of the awaited events comes last.
    bool finishing = false;
    bool alpha_survived_close = false;
    bool beta_gone_after_close = false;
    std::string stale_handle_error;
    std::vector<std::pair<std::string, std::string>> closed_window_answers; // callback, text
    // Stays -1 unless run returns a code, so a run that ends in an error also fails
    // ApplicationRanAndExitedWithItsCode.
    int exit_code = -1;
    std::string run_error;
};

// A global, because the framework callbacks are lambdas without captures of a test object and the
// assertions run only after the application has ended.
Observed observed;

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string data_url_page() {
    // A page that is not ours: it may use the framework commands it is granted, never an application command.
    const std::string html = R"(<!doctype html><html><body><script>
const R = window.__ORVANE__;
const settle = (p) => p.then((v) => ({ok: true, value: v}), (e) => ({ok: false, value: e}));
(async () => {
  const app = await settle(R.invoke('echo', {text: 'x'}));
  const report = await settle(R.invoke('report', {name: 'remote'}));
  const version = await settle(R.invoke('plugin:app|version'));
  const listen = await settle(R.invoke('plugin:event|listen', {event: 'tick', handler: 1}));
  await R.emit('remote-result', {app, report, version, listen});
})();
</script></body></html>)";
    // Percent-encoding keeps spaces, quotes and "%" in the script from being taken as URL syntax;
    // the page settles each call into {ok, value} and sends all four in one remote-result event,
    // collected by the listener registered in setup.
    return "data:text/html;charset=utf-8," + QUrl::toPercentEncoding(QString::fromStdString(html)).toStdString();
}

// Declared ahead because the response handler in reply_from_raw_message calls it, and it in turn
// calls reply_from_raw_message.
void maybe_emit_ticks(fw::AppHandle& app);

// The page bridge of the window `label`, found among the application's top-level widgets.
fw::detail::PageBridge* bridge_of(const std::string& label) {
    // qobject_cast gives null for top-level widgets that are not a WindowHost, so those are
    // skipped; the result is null when no window has the label or its page holds no PageBridge.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const auto* host = qobject_cast<fw::detail::WindowHost*>(widget);
        if (host != nullptr && host->label() == label) {
            return host->page()->findChild<fw::detail::PageBridge*>();
        }
    }
    return nullptr;
}

// Four of the raw messages below are answerable; the run ends once all four answers are in.
constexpr std::size_t kRawAnswers = 4;

bool reply_from_raw_message(fw::AppHandle& app) {
    // The "local" page registers no listeners, so the made-up document id below costs it nothing.
    auto* bridge = bridge_of("local");
    if (bridge == nullptr) {
        return false;
    }
    // Connected before any message is sent, so no answer can come ahead of the handler; the
    // callback arrives as a double and becomes a key such as "13+" or "11-".
    QObject::connect(bridge, &fw::detail::PageBridge::response, bridge,
                     [app](const QString& doc, double callback, bool ok, const QString& text) mutable {
                         // The made-up document id separates these answers from those the page's
                         // own calls receive.
                         if (doc == QLatin1String("raw-doc")) {
                             observed.raw_answers.emplace_back(std::to_string(static_cast<long long>(callback)) +
                                                                   (ok ? "+" : "-"),
                                                               text.toStdString());
                             maybe_emit_ticks(app);
                         }
                     });
    // The first three carry no usable callback and get no answer; 11 is refused for its numeric
    // command, 12 for its string payload, and 13 resolves "ok".
    for (const char* message : {"not json", "[1,2]", "{\"cmd\":\"echo\"}", "{\"cmd\":5,\"callback\":11}",
                                "{\"cmd\":\"echo\",\"callback\":12,\"payload\":\"text\"}",
                                "{\"cmd\":\"echo\",\"callback\":13,\"payload\":{\"text\":\"ok\"}}"}) {
        bridge->invoke(QStringLiteral("raw-doc"), QString::fromUtf8(message));
    }
    // Too deeply nested to reach a callback, so it is refused without an answer.
    bridge->invoke(QStringLiteral("raw-doc"), QString(300000, QChar('[')));
    const std::string long_name = "{\"cmd\":\"" + std::string(100000, 'a') + "\",\"callback\":14}";
    // Callback 14 is the fourth answer: a 100000-character name is refused as an invalid command
    // name.
    bridge->invoke(QStringLiteral("raw-doc"), QString::fromStdString(long_name));
    return true;
}

// Checks the same conditions maybe_emit_ticks waits for, so a timeout names each one that never
// came.
std::string missing_reports() {
    std::string missing;
    for (const char* name : {"local/calls", "alpha/ticks", "beta/ticks"}) {
        if (!observed.reports.contains(name)) {
            missing += std::string(" report ") + name + ";";
        }
    }
    if (observed.remote.empty()) {
        missing += " the remote page's results;";
    }
    if (std::ranges::find(observed.window_events, "early destroyed") == observed.window_events.end()) {
        missing += " the destruction of the window closed during setup;";
    }
    if (observed.raw_answers.size() < kRawAnswers) {
        missing += " " + std::to_string(kRawAnswers - observed.raw_answers.size()) + " answers to raw messages;";
    }
    return missing;
}

// alpha's close is refused by the window-event handler, so it is expected to still be found; beta
// closes, and its old handle is then used again so that the test can check the error a stale
// handle returns.
void finish(fw::AppHandle& app) {
    auto alpha = app.get_window("alpha");
    auto beta = app.get_window("beta");
    if (alpha) {
        (void)alpha->close();
        observed.alpha_survived_close = app.get_window("alpha") != nullptr;
    }
    if (beta) {
        (void)beta->close();
        observed.beta_gone_after_close = app.get_window("beta") == nullptr;
        const auto stale = beta->show();
        observed.stale_handle_error = stale ? "" : stale.error();
    }
    // The code checked by ApplicationRanAndExitedWithItsCode.
    app.exit(0);
}

// Each stage below guards itself with its own flag, so it runs once however often this is reached.
void maybe_emit_ticks(fw::AppHandle& app) {
    // Ticks go out only after both event windows report that they listen, so neither can miss one;
    // the "emitted" report doubles as the once-only flag.
    if (observed.reports.contains("alpha/listening") && observed.reports.contains("beta/listening") &&
        !observed.reports.contains("emitted")) {
        observed.reports["emitted"] = true;
        // From another thread, as the bridge daemon does; the order must hold.
        std::thread([app]() mutable {
            // Emitted ahead of the ticks; the events test checks that neither window reports an
            // unlistened-fired.
            app.emit("never", nullptr);
            for (int i = 1; i <= 3; ++i) {
                app.emit("tick", i);
            }
        }).join();
    }
    // Raw messages go to the local page's bridge once that page is loaded (it has reported): before, its URL is
    // not yet the local one and the framework rightly treats it as a foreign page.
    if (observed.reports.contains("local/calls") && !observed.raw_sent) {
        observed.raw_sent = true;
        if (!reply_from_raw_message(app)) {
            observed.run_error = "no bridge in window local";
        }
    }
    // Mirrors missing_reports: all three reports, the remote result, the four raw answers and the
    // early window's destruction must be in.
    if (observed.reports.contains("alpha/ticks") && observed.reports.contains("beta/ticks") &&
        observed.reports.contains("local/calls") && !observed.remote.empty() &&
        observed.raw_answers.size() >= kRawAnswers &&
        std::ranges::find(observed.window_events, "early destroyed") != observed.window_events.end() &&
        !observed.finishing) {
        observed.finishing = true;
        // A short grace period lets a stray answer or event that should not come show up before the checks.
        QTimer::singleShot(200, [app]() mutable { finish(app); });
    }
}

// A window closed during setup, before the event loop runs, as a first launch's link could close the splash
// window: its page is refused from then on, and the widget and its page must still go.
std::expected<void, std::string> close_before_the_event_loop(fw::AppHandle& app, fw::WindowConfig config) {
    // The window is built during setup and closed below before the event loop starts.
    if (auto built = app.build_window(std::move(config)); !built) {
        return std::unexpected(built.error());
    }
    const auto early = app.get_window("early");
    auto* bridge = bridge_of("early");
    if (bridge == nullptr) {
        return std::unexpected("no bridge in window early");
    }
    // Answers to the closed window's page are kept apart from the raw ones so the test can require
    // exactly the two refusals.
    QObject::connect(bridge, &fw::detail::PageBridge::response, bridge,
                     [](const QString&, double callback, bool ok, const QString& text) {
                         observed.closed_window_answers.emplace_back(
                             std::to_string(static_cast<long long>(callback)) + (ok ? "+" : "-"), text.toStdString());
                     });
    (void)early->close();
    // One application command and one framework command, callbacks 21 and 22; the test expects
    // both refused with "window `early` no longer exists".
    bridge->invoke(QStringLiteral("early-doc"),
                   QStringLiteral(R"({"cmd":"echo","callback":21,"payload":{"text":"x"}})"));
    bridge->invoke(QStringLiteral("early-doc"), QStringLiteral(R"({"cmd":"plugin:app|version","callback":22})"));
    return {};
}

// Every window in this run has the same 400 by 300 inner size; only label and URL differ.
fw::WindowConfig window(std::string label, fw::WebviewUrl url) {
    fw::WindowConfig config;
    config.label = std::move(label);
    config.url = std::move(url);
    config.inner_size = {400, 300};
    return config;
}

// Runs the whole application inside SetUp of a global environment, so it runs once before any TEST
// and the tests only read what was observed.
class RuntimeApp : public ::testing::Environment {
public:
    void SetUp() override {
        const std::filesystem::path pages = ORVANE_TEST_PAGES;
        for (const char* name : {"index.html", "test.js"}) {
            const std::string text = read_text(pages / name);
            // Assets are served from brotli-compressed data; test.js's hash goes to
            // global_script_hashes, which the policy test expects as a 'sha256-' source in
            // script-src.
            streams_.push_back(orvane::tools::brotli_compress(text));
            if (std::string(name) == "test.js") {
                hashes_.push_back(orvane::tools::csp_hash(text));
            }
        }
        // The members keep the compressed data alive for the run; index 0 is index.html and index
        // 1 test.js, in loop order.
        files_ = {fw::Asset{"/index.html", streams_[0]}, fw::Asset{"/test.js", streams_[1]}};

        fw::AppContext context;
        context.identity = {"Runtime Test", "9.8.7", "test.orvane.runtime"};
        context.csp = "default-src 'self'; connect-src 'self'";
        context.assets.files = files_;
        context.assets.global_script_hashes = hashes_;
        // Only the local window has on_page_load; the load test expects one started and one
        // finished entry for "#calls".
        auto local = window("local", fw::WebviewUrl::app("index.html#calls"));
        local.on_page_load = [](fw::Window& window, const fw::PageLoadEvent& event) {
            observed.local_loads.push_back(
                window.label() + (event.kind == fw::PageLoadEvent::Kind::Started ? " started " : " finished ") +
                event.url);
        };
        context.windows.push_back(std::move(local));
        // Remote pages get only the app version and event emit, and record their label and the
        // first five characters of their URL ("data:" here); local pages get every key except the
        // updater check, which yields the "denied" result.
        context.permission_check = [](std::string_view key, std::string_view label, const fw::PageOrigin& origin) {
            if (origin.kind == fw::PageOrigin::Kind::Remote) {
                observed.remote_origins.push_back(std::string(label) + " " + origin.url.substr(0, 5));
                return key == "plugin:app|version" || key == "plugin:event|emit";
            }
            return key != "plugin:updater|check";
        };

        fw::AppBuilder builder;
        builder.manage(std::make_shared<std::string>("managed"))
            .invoke_handler([](fw::Invoke& call) {
                if (call.command == "echo") {
                    call.resolve(call.args.at("text"));
                } else if (call.command == "fail") {
                    call.reject("it failed: exactly this text");
                } else if (call.command == "length") {
                    // Resolves with the byte length of text, which the "big" result expects to be
                    // 4 MiB.
                    call.resolve(call.args.at("text").get<std::string>().size());
                } else if (call.command == "report") {
                    const std::string name = call.args.at("name");
                    // Stored under "<label>/<name>"; a report without results, such as
                    // "listening", stores a null value.
                    observed.reports[call.window->label() + "/" + name] =
                        call.args.contains("results") ? call.args["results"] : fw::Json();
                    call.resolve(nullptr);
                    // Every report may complete a stage, so the run is re-checked here.
                    maybe_emit_ticks(call.app);
                } else {
                    return false;
                }
                return true;
            })
            .on_window_event([](fw::Window& window, fw::WindowEvent& event) {
                if (event.kind == fw::WindowEvent::Kind::CloseRequested) {
                    observed.window_events.push_back(window.label() + " close-requested");
                    // Refusing alpha's close is what finish relies on to find alpha still present
                    // afterwards.
                    if (window.label() == "alpha") {
                        event.prevent_close();
                    }
                } else if (event.kind == fw::WindowEvent::Kind::Destroyed) {
                    observed.window_events.push_back(window.label() + " destroyed");
                }
            })
            .setup([](fw::AppHandle& app) -> std::expected<void, std::string> {
                // The string handed to manage must come back unchanged, or setup fails the run.
                if (*app.state<std::string>() != "managed") {
                    return std::unexpected("managed state lost");
                }
                app.listen("ping", [](const fw::Json& payload) { observed.pings.push_back(payload); });
                app.listen("remote-result", [app](const fw::Json& payload) mutable {
                    observed.remote.push_back(payload);
                    maybe_emit_ticks(app);
                });
                for (const char* label : {"alpha", "beta"}) {
                    if (auto built = app.build_window(window(label, fw::WebviewUrl::app("index.html#events")));
                        !built) {
                        return std::unexpected(built.error());
                    }
                }
                if (auto built = app.build_window(window("remote", fw::WebviewUrl::external(data_url_page())));
                    !built) {
                    return std::unexpected(built.error());
                }
                // A label may be used only once, so building "alpha" again must fail; a success
                // fails setup.
                if (auto again = app.build_window(window("alpha", fw::WebviewUrl::app("index.html"))); again) {
                    return std::unexpected("a second window with one label was built");
                }
                if (auto closed =
                        close_before_the_event_loop(app, window("early", fw::WebviewUrl::app("index.html#idle")));
                    !closed) {
                    return closed;
                }
                // Guards against a hang only, generously for a busy machine; the test fails through its assertions
                // and the error names what never came.
                QTimer::singleShot(300000, [app]() mutable {
                    observed.run_error = "timed out waiting for:" + missing_reports();
                    app.exit(3);
                });
                return {};
            });
        // Blocks until the application exits; an error from run is kept for the first test to
        // show.
        auto code = builder.run(std::move(context));
        if (code) {
            observed.exit_code = *code;
        } else {
            observed.run_error = code.error();
        }
    }

private:
    std::vector<std::vector<std::uint8_t>> streams_;
    std::vector<std::string> hashes_;
    std::vector<fw::Asset> files_;
};

// std::map::operator[] inserts a null value when the page never reported, so the tests see null
// instead of failing the lookup.
const fw::Json& calls() {
    return observed.reports["local/calls"];
}

TEST(Runtime, ApplicationRanAndExitedWithItsCode) {
    EXPECT_EQ(observed.run_error, "");
    EXPECT_EQ(observed.exit_code, 0);
}

TEST(Runtime, LocalPageResolvesAndRejectsWithExactTexts) {
    ASSERT_TRUE(calls().is_object()) << "the local page never reported";
    EXPECT_EQ(calls()["native"], true);
    EXPECT_EQ(calls()["echo"], (fw::Json{{"ok", true}, {"value", "hi"}}));
    EXPECT_EQ(calls()["fail"], (fw::Json{{"ok", false}, {"value", "it failed: exactly this text"}}));
    EXPECT_EQ(calls()["unknown"], (fw::Json{{"ok", false}, {"value", "Command nope not found"}}));
    EXPECT_EQ(calls()["caseDiffers"], (fw::Json{{"ok", false}, {"value", "Command Echo not found"}}));
    EXPECT_EQ(calls()["version"], (fw::Json{{"ok", true}, {"value", "9.8.7"}}));
    EXPECT_EQ(calls()["big"], (fw::Json{{"ok", true}, {"value", 4 * 1024 * 1024}}));
}

TEST(Runtime, PermissionRefusalsAndUnsupportedCommands) {
    EXPECT_EQ(calls()["denied"],
              (fw::Json{{"ok", false}, {"value", "Command plugin:updater|check not allowed by ACL"}}));
    EXPECT_EQ(calls()["unsupported"]["ok"], false);
    EXPECT_NE(calls()["unsupported"]["value"].get<std::string>().find("not supported"), std::string::npos);
    EXPECT_EQ(calls()["nonObject"]["ok"], false);
    EXPECT_EQ(calls()["badListen"]["ok"], false);
}

TEST(Runtime, RemotePageGetsGrantedFrameworkCommandsButNoApplicationCommand) {
    ASSERT_EQ(observed.remote.size(), 1u);
    const auto& remote = observed.remote.front();
    EXPECT_EQ(remote["app"], (fw::Json{{"ok", false}, {"value", "Command echo not allowed by ACL"}}));
    EXPECT_EQ(remote["report"], (fw::Json{{"ok", false}, {"value", "Command report not allowed by ACL"}}));
    EXPECT_EQ(remote["version"], (fw::Json{{"ok", true}, {"value", "9.8.7"}}));
    EXPECT_EQ(remote["listen"], (fw::Json{{"ok", false}, {"value", "Command plugin:event|listen not allowed by ACL"}}));
    ASSERT_FALSE(observed.remote_origins.empty());
    EXPECT_EQ(observed.remote_origins.front(), "remote data:");
}

TEST(Runtime, ServedPageCarriesThePolicyAndAThirdOriginIsRefused) {
    const std::string policy = calls()["policy"].get<std::string>();
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
    EXPECT_EQ(calls()["thirdOrigin"]["ok"], false);
    EXPECT_EQ(calls()["violation"], "http://127.0.0.1:9/blocked");
}

TEST(Runtime, EventsReachListenersInEveryWindowInOrder) {
    EXPECT_EQ(observed.reports["alpha/ticks"], fw::Json::array({1, 2, 3}));
    EXPECT_EQ(observed.reports["beta/ticks"], fw::Json::array({1, 2, 3}));
    EXPECT_FALSE(observed.reports.contains("alpha/unlistened-fired"));
    EXPECT_FALSE(observed.reports.contains("beta/unlistened-fired"));
    ASSERT_EQ(observed.pings.size(), 2u);
}

TEST(Runtime, MalformedBridgeMessagesAreRejectedWithoutHarm) {
    // Keys are "<callback><+|->", so a duplicate answer would collapse and the size check would
    // not see it.
    std::map<std::string, std::string> answers(observed.raw_answers.begin(), observed.raw_answers.end());
    EXPECT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers["11-"], "\"message has no command name\"");
    EXPECT_EQ(answers["12-"], "\"command arguments must be a JSON object\"");
    EXPECT_EQ(answers["13+"], "\"ok\"");
    EXPECT_EQ(answers["14-"], "\"invalid command name\"");
}

// A document reached with the "#calls" fragment yields only two entries, one started and one
// finished.
TEST(Runtime, PageLoadsAreReportedOncePerDocumentNotPerFragmentChange) {
    EXPECT_EQ(observed.local_loads,
              (std::vector<std::string>{"local started orvane-app://orvane.localhost/index.html#calls",
                                        "local finished orvane-app://orvane.localhost/index.html#calls"}));
}

TEST(Runtime, CloseCanBeRefusedAndClosedWindowsLeaveSafeHandles) {
    EXPECT_TRUE(observed.alpha_survived_close);
    EXPECT_TRUE(observed.beta_gone_after_close);
    EXPECT_EQ(observed.stale_handle_error, "window `beta` no longer exists");
    EXPECT_NE(std::ranges::find(observed.window_events, "beta destroyed"), observed.window_events.end());
}

TEST(Runtime, WindowClosedBeforeTheEventLoopGoesAndItsPageIsRefused) {
    EXPECT_NE(std::ranges::find(observed.window_events, "early destroyed"), observed.window_events.end());
    EXPECT_EQ(observed.closed_window_answers,
              (std::vector<std::pair<std::string, std::string>>{{"21-", "\"window `early` no longer exists\""},
                                                                {"22-", "\"window `early` no longer exists\""}}));
}

} // namespace

int main(int argc, char** argv) {
    return orvane::test_support::run_web_engine_tests(argc, argv, [] {
        ::testing::AddGlobalTestEnvironment(new RuntimeApp);
        return RUN_ALL_TESTS();
    });
}
