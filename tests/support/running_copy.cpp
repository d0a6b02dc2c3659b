/*
 * A test fixture that gives each test its own XDG_RUNTIME_DIR and a worker thread. start_primary
 * creates the real SingleInstance on that thread, and secondInstance signals are recorded in
 * received_ through receiver_. Because receiver_ lives on the test's thread, those records appear
 * only when the test thread processes events. TearDown ends the primary before stopping the thread
 * and then puts the saved variables back.
 */
#include "support/running_copy.hpp"

namespace orvane::test_support {

using framework::services::SingleInstance;

void RunningCopyTest::SetUp() {
    ASSERT_TRUE(runtime_dir_.isValid());
    saved_runtime_dir_ = qgetenv("XDG_RUNTIME_DIR");
    saved_tmpdir_ = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", runtime_dir_.path().toLocal8Bit());
    thread_.start();
}

void RunningCopyTest::TearDown() {
    // The primary must be deleted while its thread still runs; a blocking call into a stopped
    // thread would never return.
    end_primary();
    thread_.quit();
    thread_.wait();
    // A null QByteArray means the variable was not set before, so it is removed rather than set to
    // empty.
    saved_runtime_dir_.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", saved_runtime_dir_);
    // SetUp does not change TMPDIR, but restoring it here means a test that changes it leaves no
    // trace.
    saved_tmpdir_.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved_tmpdir_);
}

bool RunningCopyTest::start_primary() {
    primary_ = new SingleInstance(app_id);
    primary_->moveToThread(&thread_);
    QObject::connect(primary_, &SingleInstance::secondInstance, &receiver_,
                     [this](QStringList args, QString cwd, QString token) {
                         received_.append({std::move(args), std::move(cwd), std::move(token)});
                     });
    bool acquired = false;
    // acquire runs on the primary's own thread, and the test waits until it is done; that is why
    // acquired can be captured by reference.
    QMetaObject::invokeMethod(
        primary_, [&] { acquired = primary_->acquire({QStringLiteral("first")}, QStringLiteral("/")); },
        Qt::BlockingQueuedConnection);
    return acquired;
}

void RunningCopyTest::end_primary() {
    if (primary_ != nullptr) {
        // Deleting on the thread the object lives in lets it tear down from its own thread.
        QMetaObject::invokeMethod(
            primary_, [p = primary_] { delete p; }, Qt::BlockingQueuedConnection);
        primary_ = nullptr;
    }
}

} // namespace orvane::test_support
