// The built program and its store file across runs: killed, or started on a
// file the user may not write.

#include "log/clock.h"
#include "log/event_log.h"
#include "log/sqlite_store.h"
#include "support/built_program.h"

#include <QElapsedTimer>
#include <QThread>

#include <sys/stat.h>

namespace ht {
namespace {

class ProgramStore : public test::BuiltProgram
{
protected:
    void SetUp() override
    {
        BuiltProgram::SetUp();
        m_environment.insert(QStringLiteral("HT_REPORT_START"), QStringLiteral("1"));
    }

    std::string databaseFile() const { return database().toStdString(); }

    // Starts the program (through `wrapper` and its arguments, when given)
    // and waits until it has painted the farm; its diagnostic output so far.
    QByteArray startAndWaitForThePaint(const QString& wrapper = {}, const QStringList& arguments = {})
    {
        start(wrapper, arguments);
        const QByteArray errors = errorsUntil("painted at");
        EXPECT_TRUE(errors.contains("painted at")) << errors.toStdString();
        return errors;
    }

    // Ends the program as a logout does, and its diagnostic output.
    QByteArray quit()
    {
        m_process.terminate();
        EXPECT_TRUE(m_process.waitForFinished(20000));
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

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
        SqliteStore storage(databaseFile());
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
    const auto nobody = asNobody();
    if (!nobody)
        GTEST_SKIP() << "cannot run the built program as nobody here";
    {
        SqliteStore storage(databaseFile());
        EventLog log(storage, m_clock, m_random);
        log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}})});
    }
    for (const QString& path :
         {m_data.path(), QDir(m_data.path()).filePath(QStringLiteral("harrowtally")), database()})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobodyId, nobodyId), 0) << path.toStdString();
    const QByteArray file = QFile::encodeName(database());
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);

    startAndWaitForThePaint(nobody->first, nobody->second);
    quit();
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);

    startAndWaitForThePaint(nobody->first, nobody->second);
    const QByteArray said = quit();
    EXPECT_FALSE(said.contains("readonly")) << said.toStdString();
    EXPECT_FALSE(said.contains("read-only")) << said.toStdString();
    // Nothing left beside it that its owner may not write.
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat journal = {};
        if (::stat((databaseFile() + suffix).c_str(), &journal) == 0) {
            EXPECT_NE(journal.st_mode & S_IWUSR, 0u) << suffix;
        }
    }
    SqliteStore storage(databaseFile());
    EXPECT_TRUE(storage.savedState().has_value()) << "the quit of the writable run saved nothing";
}

} // namespace
} // namespace ht
