#pragma once

#include "framework/services/single_instance.hpp"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace orvane::test_support {

// Each test gets a runtime folder of its own (XDG_RUNTIME_DIR; TMPDIR is put back too) and, on demand, the
// program's running copy: the real single-instance service on a thread of its own, so that a copy under test can
// block on the hand-over, with every hand-over it receives on record.
class RunningCopyTest : public ::testing::Test {
protected:
    struct Received {
        QStringList args;
        QString cwd;
        QString token;
    };

    void SetUp() override;
    void TearDown() override;

    // Makes the running copy; false when another copy already holds the place.
    bool start_primary();
    // Ends the running copy (on its thread) before the test's end.
    void end_primary();

    static inline const QString app_id = QStringLiteral("app.veldaro.orvane.desktop");

    QTemporaryDir runtime_dir_;
    QThread thread_;
    framework::services::SingleInstance* primary_ = nullptr;
    QObject receiver_;
    QList<Received> received_;

private:
    QByteArray saved_runtime_dir_;
    QByteArray saved_tmpdir_;
};

} // namespace orvane::test_support
