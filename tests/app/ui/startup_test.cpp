// Runs the built program in environments where it cannot start.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ht {
namespace {

// build/tests/app_ui_tests → build/harrowtally
QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../harrowtally"));
}

struct Outcome
{
    int exitCode;
    QString errors;
};

Outcome runProgram(const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(programPath(), {});
    EXPECT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

class StartFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(programPath()))
            GTEST_SKIP() << "the program is not built next to the tests";
    }
};

TEST_F(StartFailure, WithoutADisplay)
{
    const Outcome run = runProgram(QProcessEnvironment{});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.startsWith(QStringLiteral("harrowtally failed to start: no display")))
        << run.errors.toStdString();
}

TEST_F(StartFailure, WhenTheStoreCannotBeOpened)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The database's place is taken by a folder.
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("harrowtally/harrowtally.sqlite3")));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    environment.insert(QStringLiteral("HOME"), data.path());
    const Outcome run = runProgram(environment);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("harrowtally failed to start: ")))
        << run.errors.toStdString();
}

} // namespace
} // namespace ht
