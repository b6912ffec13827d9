// The built program and its store file across runs: killed, or started on a
// file the user may not write.

#include "log/clock.h"
#include "log/event_log.h"
#include "log/key_value_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ht {
namespace {

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../harrowtally"));
}

constexpr uid_t nobodyId = 65534;

class ProgramStore : public ::testing::Test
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
        m_environment.insert(QStringLiteral("HT_REPORT_START"), QStringLiteral("1"));
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    std::string database() const
    {
        return QDir(m_data.path()).filePath(QStringLiteral("harrowtally/harrowtally.sqlite3")).toStdString();
    }

    // Starts the program (through `wrapper` and its arguments, when given)
    // and waits until it has painted the farm; its diagnostic output so far.
    QByteArray startAndWaitForThePaint(const QString& wrapper = {}, const QStringList& arguments = {})
    {
        m_errors.clear();
        m_process.setProcessEnvironment(m_environment);
        if (wrapper.isEmpty())
            m_process.start(programPath(), {});
        else
            m_process.start(wrapper, arguments + QStringList{programPath()});
        EXPECT_TRUE(m_process.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!m_errors.contains("painted at") && waited.elapsed() < 20000 &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_errors += m_process.readAllStandardError();
        }
        EXPECT_TRUE(m_errors.contains("painted at")) << m_errors.toStdString();
        return m_errors;
    }

    // Ends the program as a logout does, and its diagnostic output.
    QByteArray quit()
    {
        m_process.terminate();
        EXPECT_TRUE(m_process.waitForFinished(20000));
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

    QTemporaryDir m_data;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_errors;
    SystemClock m_clock;
    SystemRandom m_random;
};

// Killed a few seconds after its last change, the program has saved its
// state all the same: the next start shows it before the log is read.
TEST_F(ProgramStore, AStartAfterAKillIsWarm)
{
    startAndWaitForThePaint();
    // The demo farm seeded at this first start is saved at the quiet moment
    // that follows it.
    QElapsedTimer waited;
    waited.start();
    std::optional<SavedState> saved;
    while (!saved && waited.elapsed() < 20000) {
        QThread::msleep(200);
        SqliteStore storage(database());
        saved = storage.savedState();
    }
    ASSERT_TRUE(saved.has_value()) << "no state saved while the program ran";
    m_process.kill();
    ASSERT_TRUE(m_process.waitForFinished());

    // Only a start from a saved state settles on the log's fold after the paint.
    startAndWaitForThePaint();
    QElapsedTimer settling;
    settling.start();
    while (!m_errors.contains("settled") && settling.elapsed() < 20000) {
        m_process.waitForReadyRead(100);
        m_errors += m_process.readAllStandardError();
    }
    EXPECT_TRUE(m_errors.contains("harrowtally: settled")) << m_errors.toStdString();
    quit();
}

// Started on a store file the user may only read, the program leaves nothing
// read-only beside it (or mends it): once the file is writable again, the
// next run saves. Run as an unprivileged user, since root writes anywhere.
TEST_F(ProgramStore, AStoreThatWasReadOnlyTakesWritesOnceWritableAgain)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs setpriv and root to start the program as nobody";
    const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};
    if (QProcess::execute(setpriv, asNobody + QStringList{QStringLiteral("test"), QStringLiteral("-x"),
                                                          programPath()}) != 0)
        GTEST_SKIP() << "nobody cannot run the program where it was built";
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}})});
    }
    for (const QString& path : {m_data.path(), QDir(m_data.path()).filePath(QStringLiteral("harrowtally")),
                                QString::fromStdString(database())})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobodyId, nobodyId), 0) << path.toStdString();
    const QByteArray file = QFile::encodeName(QString::fromStdString(database()));
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);

    startAndWaitForThePaint(setpriv, asNobody);
    quit();
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);

    startAndWaitForThePaint(setpriv, asNobody);
    const QByteArray said = quit();
    EXPECT_FALSE(said.contains("readonly")) << said.toStdString();
    EXPECT_FALSE(said.contains("read-only")) << said.toStdString();
    // Nothing left beside it that its owner may not write.
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat journal = {};
        if (::stat((database() + suffix).c_str(), &journal) == 0) {
            EXPECT_NE(journal.st_mode & S_IWUSR, 0u) << suffix;
        }
    }
    SqliteStore storage(database());
    EXPECT_TRUE(storage.savedState().has_value()) << "the quit of the writable run saved nothing";
}

} // namespace
} // namespace ht
