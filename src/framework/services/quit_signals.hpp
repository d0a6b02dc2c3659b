#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace orvane::framework::services {

// SIGTERM, SIGINT and SIGHUP ask the program to quit, as a logout or `kill` does. The handler does nothing but write
// a byte to a pipe; the event loop reads it and runs the program's own quit. A signal that arrives once a quit
// signal has been taken ends the process at once, for a quit that does not finish.
class QuitSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    // Takes the three signals from now on; signals that arrive before a QuitSignals exists wait in the pipe.
    // Safe to call again. Returns false when the pipe cannot be made (the signals keep their default).
    static bool catch_signals();
    // Whether a quit signal has arrived in this process.
    static bool received();

    // Runs `quit` on this thread's event loop for the first quit signal, including one that arrived earlier.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    void on_readable();

    std::function<void()> quit_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvane::framework::services
