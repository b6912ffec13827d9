// One running instance per data directory, with the built program.

#include "shell/ui/startup.h"
#include "support/built_program.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>

namespace ht {
namespace {

class SingleInstance : public test::BuiltProgram
{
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
    const auto nobody = asNobody();
    if (!nobody)
        GTEST_SKIP() << "cannot run the built program as nobody here";
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_data.path(), readable | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dataDir(), readable));
    start(nobody->first, nobody->second);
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
