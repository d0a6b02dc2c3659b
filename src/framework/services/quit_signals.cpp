#include "framework/services/quit_signals.hpp"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace orvane::framework::services {
namespace {

constexpr std::array<int, 3> quit_signals{SIGTERM, SIGINT, SIGHUP};

// Both ends stay open for the life of the process: a handler may run at any moment, even during exit, and must never
// write to a descriptor that has been closed and reused.
std::array<int, 2> wake_pipe{-1, -1};
std::atomic<bool> signal_taken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void on_quit_signal(int signal) {
    if (signal_taken.exchange(true)) {
        // The second one: the quit that the first started is taking too long for whoever sends them. End the
        // process by this signal as if it had never been caught; it is delivered as soon as the handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already holds a wake-up.
    [[maybe_unused]] const auto written = ::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

bool make_pipe() {
    if (wake_pipe[0] >= 0) {
        return true;
    }
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    wake_pipe = ends;
    return true;
}

} // namespace

bool QuitSignals::catch_signals() {
    if (!make_pipe()) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    // Blocked while any of the three is handled, so two signals at once still count as first and second.
    for (const int signal : quit_signals) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    for (const int signal : quit_signals) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

bool QuitSignals::received() {
    return signal_taken.load();
}

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    if (wake_pipe[0] < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::on_readable);
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::on_readable() {
    std::array<char, 64> bytes{};
    while (::read(wake_pipe[0], bytes.data(), bytes.size()) > 0) {
    }
    if (quit_) {
        // Once: the quit runs from here on, and every later signal ends the process in the handler.
        std::exchange(quit_, nullptr)();
    }
}

} // namespace orvane::framework::services
