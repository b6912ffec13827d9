// One running instance per data directory, with the built program.

#include "app/ui/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace ht {
namespace {

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../harrowtally"));
}

class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(programPath()))
            GTEST_SKIP() << "the program is not built next to the tests";
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(QDir(m_data.path()).mkpath(QStringLiteral("harrowtally")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_data.path());
        m_environment.insert(QStringLiteral("HOME"), m_data.path());
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString dataDir() const { return QDir(m_data.path()).filePath(QStringLiteral("harrowtally")); }
    QString database() const { return QDir(dataDir()).filePath(QStringLiteral("harrowtally.sqlite3")); }
    void start()
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.start(programPath(), {});
        ASSERT_TRUE(m_process.waitForStarted());
    }

    // The diagnostic output once it holds `text`, or all of it after 20 s.
    QByteArray errorsUntil(const QByteArray& text)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_errors.contains(text) && waited.elapsed() < 20000) {
            m_process.waitForReadyRead(100);
            m_errors += m_process.readAllStandardError();
        }
        return m_errors;
    }

    QTemporaryDir m_data;
    QProcessEnvironment m_environment;
    QByteArray m_errors;
    QProcess m_process;
};

// While another instance holds the directory, a second start neither opens
// nor creates the store. With no display anyone sees, it says why on the
// diagnostic output and ends with a failure instead of waiting on a box.
TEST_F(SingleInstance, ASecondStartLeavesTheStoreAloneAndSaysWhy)
{
    const std::unique_ptr<QLockFile> held = lockDataDirectory(dataDir());
    ASSERT_NE(held, nullptr);
    start();
    const QByteArray errors = errorsUntil("harrowtally is already running");
    EXPECT_TRUE(errors.contains("harrowtally is already running")) << errors.toStdString();
    m_process.waitForFinished(20000); // false when it has ended already
    ASSERT_EQ(m_process.state(), QProcess::NotRunning);
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(m_process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(database()));
    EXPECT_TRUE(held->isLocked());
}

// A data folder the user may not write in is named as such, not as a lock
// that failed. Run as an unprivileged user: root writes anywhere.
TEST_F(SingleInstance, AReadOnlyDataFolderIsNamedAsTheCause)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs setpriv and root to start the program as nobody";
    const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};
    // A checkout in a private folder (mktemp -d) is out of nobody's reach.
    if (QProcess::execute(setpriv, asNobody + QStringList{QStringLiteral("test"), QStringLiteral("-x"),
                                                          programPath()}) != 0)
        GTEST_SKIP() << "nobody cannot run the program where it was built";
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_data.path(), readable | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dataDir(), readable));
    m_process.setProcessEnvironment(m_environment);
    m_process.start(setpriv, asNobody + QStringList{programPath()});
    ASSERT_TRUE(m_process.waitForStarted());
    const QByteArray errors = errorsUntil("read-only");
    EXPECT_TRUE(errors.contains(QDir::toNativeSeparators(dataDir()).toUtf8() + " is read-only for this user"))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("cannot lock")) << errors.toStdString();
    m_process.waitForFinished(20000);
    EXPECT_NE(m_process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(database()));
}

// A running instance keeps the lock; once it has been killed, its lock is
// taken over at the next start.
TEST_F(SingleInstance, TheLockOfAKilledInstanceIsTakenOver)
{
    start();
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(database()) && waited.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(database()));
    EXPECT_EQ(lockDataDirectory(dataDir()), nullptr);

    m_process.kill();
    m_process.waitForFinished();
    const std::unique_ptr<QLockFile> taken = lockDataDirectory(dataDir());
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->isLocked());
}

// scripts/time-start reads the moment the farm was first painted from the
// program itself; the farm is in the store by then.
TEST_F(SingleInstance, ReportsTheFirstPaintOfTheFarmWhenAsked)
{
    m_environment.insert(QStringLiteral("HT_REPORT_START"), QStringLiteral("1"));
    start();
    const QByteArray prefix("harrowtally: painted at ");
    const QByteArray errors = errorsUntil(prefix);
    ASSERT_TRUE(errors.contains(prefix)) << errors.toStdString();
    const QByteArray line = errors.mid(errors.indexOf(prefix) + prefix.size()).split('\n').first();
    EXPECT_TRUE(line.endsWith(" ns")) << line.toStdString();
    bool number = false;
    EXPECT_GT(line.chopped(3).toLongLong(&number), 0);
    EXPECT_TRUE(number) << line.toStdString();
    EXPECT_TRUE(QFileInfo::exists(database()));
}

// A quit, here asked for by the signal a shutdown sends, saves the farm
// beside the log; the next start shows it and settles on the log's fold
// once the log has been read.
TEST_F(SingleInstance, AQuitSavesTheFarmForTheNextStart)
{
    m_environment.insert(QStringLiteral("HT_REPORT_START"), QStringLiteral("1"));
    start();
    ASSERT_TRUE(errorsUntil("harrowtally: painted at ").contains("painted at"));
    m_process.terminate();
    m_process.waitForFinished(20000); // false when it has ended already
    ASSERT_EQ(m_process.state(), QProcess::NotRunning);
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_FALSE(m_errors.contains("settled")) << m_errors.toStdString();

    m_errors.clear();
    start();
    const QByteArray errors = errorsUntil("harrowtally: settled");
    EXPECT_TRUE(errors.contains("harrowtally: settled")) << errors.toStdString();
}

} // namespace
} // namespace ht
