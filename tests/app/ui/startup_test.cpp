// Runs the built program in environments where it cannot start.

#include "app/ui/startup.h"
#include "log/key_value_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ht {
namespace {

// build/tests/app_ui_tests → build/harrowtally
QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../harrowtally"));
}

// What one run left behind; exitCode is -1 when the program crashed or had to be killed.
struct Outcome
{
    int exitCode;
    QString errors;
};

// Starts the program with the given variables in place of the test run's own and blocks until it
// ends, for at most 20 s. The wait is checked with EXPECT_TRUE because gtest's ASSERT macros need
// a function returning void.
Outcome runProgram(const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(programPath(), {});
    EXPECT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    // After a timeout the child is still running; it is killed and reaped here so that the exit
    // status and the output read below are final.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // A crash has no meaningful exit code, so it is mapped to -1. That also differs from 0, so
    // callers check the message as well to tell a reported failure from a crash.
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
    // The environment is empty rather than a copy of the test run's, so a display or platform
    // plugin set for the tests cannot reach the program.
    const Outcome run = runProgram(QProcessEnvironment{});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errors.startsWith(QStringLiteral("harrowtally failed to start: no display")))
        << run.errors.toStdString();
}

TEST_F(StartFailure, WithAnUnreachableDisplay)
{
    QTemporaryDir home;
    QProcessEnvironment environment;
    // The unusual display number doubles as a marker: the final line of the output must repeat it.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":8731"));
    environment.insert(QStringLiteral("HOME"), home.path());
    const Outcome run = runProgram(environment);
    EXPECT_NE(run.exitCode, 0);
    // The last line names the cause, not the toolkit's advice to reinstall.
    const QStringList lines = run.errors.trimmed().split(QLatin1Char('\n'));
    // The output was trimmed before the split; otherwise its closing newline would make last() an
    // empty string.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("harrowtally failed to start: ")) &&
                lines.last().contains(QStringLiteral(":8731")))
        << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("Reinstalling"))) << run.errors.toStdString();
}

// Makes the store's file unusable in a fresh data folder.
using Spoil = void (*)(const QString& database);

// Creates a directory at the very path of the database, parents included, so no file can be opened
// there.
void folderInItsPlace(const QString& database)
{
    ASSERT_TRUE(QDir().mkpath(database));
}

// Writes 64 copies of a 67-byte line, 4288 bytes in all. The content matters: SQLite takes an
// empty file for a new database, but rejects one whose start is not its header. The file is closed
// on return, so the text is on disk before anyone opens it.
void garbageFile(const QString& database)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QByteArray("this is not a database, only some text written where one should be\n").repeated(64));
}

TEST_F(StartFailure, WhenTheStoreCannotBeOpened)
{
    for (const Spoil spoil : {folderInItsPlace, garbageFile}) {
        // Each way of spoiling gets its own folder; the directory left by the first would block
        // the file of the second.
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        spoil(QDir(data.path()).filePath(QStringLiteral("harrowtally/harrowtally.sqlite3")));
        QProcessEnvironment environment;
        // With a platform that needs no display the start gets past the display check and as far
        // as the store.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
        environment.insert(QStringLiteral("HOME"), data.path());
        // Headless, no box waits for a click: the program ends with its line.
        const Outcome run = runProgram(environment);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("harrowtally failed to start: cannot open store at ")))
            << run.errors.toStdString();
    }
}

// Opens the store in this process to get a real error text, then shows that text in the box. It
// does not use the fixture, so it runs even when the program is not built.
TEST(StartFailureBox, ShowsTheLineOfTheDiagnosticOutput)
{
    QTemporaryDir data;
    const QString database = QDir(data.path()).filePath(QStringLiteral("harrowtally.sqlite3"));
    garbageFile(database);
    std::string reason;
    try {
        SqliteStore store(database.toStdString());
    } catch (const std::runtime_error& error) {
        reason = error.what();
    }
    ASSERT_FALSE(reason.empty()) << "a file that is not a database opened as a store";

    QString shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int polls = 0;
    QTimer poll;
    poll.setInterval(10);
    // showStartFailureBox returns only once the box is closed, so the box has to be inspected and
    // dismissed from a timer firing in the box's own event loop. The timer is therefore started
    // before the call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++polls;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Text and icon are copied before the click, which ends the box.
            shown = box->text();
            icon = box->icon();
            EXPECT_TRUE(box->isVisible());
            // At 10 ms a poll, the branch below gives up after about 5 s; `shown` is then still
            // empty and the comparison at the end fails.
            box->buttons().constFirst()->click();
        } else if (polls > 500) {
            QApplication::closeAllWindows(); // never hang the test run
        }
    });
    poll.start();
    showStartFailureBox(reason);
    poll.stop();
    EXPECT_EQ(shown, QStringLiteral("harrowtally failed to start: ") + QString::fromStdString(reason));
    EXPECT_TRUE(shown.contains(QStringLiteral("cannot open store at ")));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

} // namespace
} // namespace ht
