// Runs the built program in environments where it cannot start.

#include "demo/demo_seed.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "shell/log_opening.h"
#include "shell/ui/main_window.h"
#include "shell/ui/startup.h"
#include "state/store.h"
#include "support/demo_farm_fixture.h"
#include "support/question_answers.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ht {
namespace {

// build/tests/shell_ui_tests → build/harrowtally
QString programPath()
{
    // The path starts from the folder of the test executable, not from the working directory, so
    // the tests can be started from anywhere.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../harrowtally"));
}

struct Outcome
{
    int exitCode;
    QString errors;
};

// Starts the program without arguments, waits for it to end and returns how it ended with all it
// wrote to its error output. The given environment replaces the inherited one, so a test has to
// set every variable it wants the program to see.
Outcome runProgram(const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(programPath(), {});
    // EXPECT and not ASSERT: the function returns a value, and a program that hangs must still be
    // killed below.
    EXPECT_TRUE(process.waitForFinished(20000)) << "the program did not end";
    // Reached when the 20 seconds ran out. The second wait lets the killed process end before the
    // QProcess is destroyed.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // An exit code means something only after a normal exit. A crash or the kill above gives -1,
    // which cannot be taken for the 0 of a success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

class StartFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a build of the tests alone
        // does not report failures.
        if (!QFileInfo::exists(programPath()))
            GTEST_SKIP() << "the program is not built next to the tests";
    }
};

TEST_F(StartFailure, WithoutADisplay)
{
    // An empty environment has neither DISPLAY nor WAYLAND_DISPLAY, whatever the session running
    // the tests has set.
    const Outcome run = runProgram(QProcessEnvironment{});
    EXPECT_NE(run.exitCode, 0);
    // The line must be the first thing on the error output; a warning printed before it fails this
    // check.
    EXPECT_TRUE(run.errors.startsWith(QStringLiteral("harrowtally failed to start: no display")))
        << run.errors.toStdString();
}

TEST_F(StartFailure, WithAnUnreachableDisplay)
{
    QTemporaryDir home;
    QProcessEnvironment environment;
    // The test counts on no display server answering under this number. The same text is looked
    // for in the error line, to see that it names the display that was tried.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":8731"));
    environment.insert(QStringLiteral("HOME"), home.path());
    const Outcome run = runProgram(environment);
    EXPECT_NE(run.exitCode, 0);
    // The last line names the cause, not the toolkit's advice to reinstall.
    const QStringList lines = run.errors.trimmed().split(QLatin1Char('\n'));
    // The output was trimmed before the split, as its final newline would otherwise make the last
    // piece an empty string.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("harrowtally failed to start: ")) &&
                lines.last().contains(QStringLiteral(":8731")))
        << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QStringLiteral("Reinstalling"))) << run.errors.toStdString();
}

// Makes the store's file unusable in a fresh data folder.
using Spoil = void (*)(const QString& database);

// Makes a folder where the database file belongs, so the path exists but cannot be opened as a
// file. The folders above it are made as well.
void folderInItsPlace(const QString& database)
{
    ASSERT_TRUE(QDir().mkpath(database));
}

void garbageFile(const QString& database)
{
    // QFile does not create missing folders, so the parent has to exist before the file is opened.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // SQLite takes an empty file for a new database, so the file needs content. These 67 bytes
    // repeated 64 times give 4288, well past the 100 bytes of a database header, and do not begin
    // as one. The file is closed when the function returns, before anyone reads it.
    file.write(
        QByteArray("this is not a database, only some text written where one should be\n").repeated(64));
}

TEST_F(StartFailure, WhenTheStoreCannotBeOpened)
{
    for (const Spoil spoil : {folderInItsPlace, garbageFile}) {
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        // This has to be the very path the program derives from XDG_DATA_HOME below. Anywhere else
        // the spoiled file would go unnoticed and the program would start.
        spoil(QDir(data.path()).filePath(QStringLiteral("harrowtally/harrowtally.sqlite3")));
        QProcessEnvironment environment;
        // The offscreen platform needs no display, so the start gets past that point and as far as
        // the store.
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

// Tries to open the file as a store and returns the message of the failure, or an empty string if
// it opened. Only StoreDamaged is caught; another exception leaves the function and fails the
// test.
std::string damageReason(const QString& database)
{
    try {
        SqliteStore store(database.toStdString());
    } catch (const StoreDamaged& error) {
        return error.what();
    }
    return {};
}

// A file that cannot be opened reads as empty, so a missing file differs from the non-empty
// contents the tests compare with.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StartFailureBox, ShowsTheLineOfTheDiagnosticOutput)
{
    testing::installStyle();
    QTemporaryDir data;
    const QString database = QDir(data.path()).filePath(QStringLiteral("harrowtally.sqlite3"));
    garbageFile(database);
    const std::string reason = damageReason(database);
    ASSERT_FALSE(reason.empty()) << "a file that is not a database opened as a store";

    bool quitOnly = false;
    // The answer is set up before the box is shown. Buttons are read inside it, while the dialog
    // exists, and the result is kept in quitOnly for the check afterwards.
    testing::QuestionAnswers answers({[&](QuestionDialog& dialog) {
        quitOnly = dialog.cancelButton() == nullptr && dialog.verbButton()->text() == QStringLiteral("Quit");
        testing::QuestionAnswers::press(dialog, Qt::Key_Return);
    }});
    showStartFailureBox(reason);
    EXPECT_EQ(answers.messages(),
              QStringList{QStringLiteral("harrowtally failed to start: ") + QString::fromStdString(reason)});
    EXPECT_TRUE(answers.messages().value(0).contains(QStringLiteral("cannot open store at ")));
    EXPECT_TRUE(quitOnly);
}

class FreshStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        ASSERT_TRUE(m_data.isValid());
        garbageFile(database());
        m_reason = damageReason(database());
        ASSERT_FALSE(m_reason.empty());
        m_damaged = contents(database());
    }
    QString database() const { return QDir(m_data.path()).filePath(QStringLiteral("harrowtally.sqlite3")); }
    QString path(const char* name) const { return QDir(m_data.path()).filePath(QString::fromLatin1(name)); }
    QStringList files() const { return QDir(m_data.path()).entryList(QDir::Files, QDir::Name); }
    // The damaged files kept beside the store, by name.
    QStringList kept() const
    {
        return QDir(m_data.path())
            .entryList({QStringLiteral("harrowtally-damaged-*.sqlite3")}, QDir::Files, QDir::Name);
    }
    // A farm of two workers exported as a restore file, and a file of no events.
    void writeFiles() const
    {
        MemoryStore storage;
        const FixedClock clock(1'785'225'600'000);
        SeededRandom random(5);
        EventLog farm(storage, clock, random);
        farm.append({{"worker.added", "wrk-ann", Json{{"name", "Ann Dube"}}},
                     {"worker.added", "wrk-ben", Json{{"name", "Ben Kaya"}}},
                     {"area.added", "area-orchard", Json{{"name", "Orchard"}}}});
        QFile file(path("farm.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(farm.exportJsonl()));
        QFile notes(path("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Buy wire for the orchard fence\n");
    }

    QTemporaryDir m_data;
    std::string m_reason;
    QByteArray m_damaged;
};

using Answer = testing::QuestionAnswers::Answer;

Answer pressing(int key)
{
    return [key](QuestionDialog& dialog) { testing::QuestionAnswers::press(dialog, key); };
}

// The damaged store's question, looked at and answered with Enter: the
// cause in plain words first, the technical reason last, the three ways.
Answer restoreWay(QStringList* buttons)
{
    return [buttons](QuestionDialog& dialog) {
        *buttons << dialog.cancelButton()->text() << dialog.alternativeButton()->text()
                 << dialog.verbButton()->text();
        EXPECT_EQ(dialog.focusWidget(), dialog.verbButton());
        testing::QuestionAnswers::press(dialog, Qt::Key_Return);
    };
}

// The empty farm, by keyboard: Tab from the verb to the alternative.
Answer emptyFarmWay()
{
    return [](QuestionDialog& dialog) {
        dialog.alternativeButton()->setFocus(Qt::TabFocusReason);
        testing::QuestionAnswers::press(dialog, Qt::Key_Space);
    };
}

// A garbage file as the store, through the start as the program runs it:
// "Restore from file…" asks again after a file not chosen and after a file
// of no events, then brings the chosen file's farm in, alone (no demo, no
// normal day of its own). The damaged file stays, byte for byte, beside
// the new store, and the last notice says where.
TEST_F(FreshStart, RestoreFromFileBringsTheFarmBackAndKeepsTheDamagedFile)
{
    writeFiles();
    test::FakeDialogs dialogs;
    dialogs.openPaths = {QString(), path("notes.txt"), path("farm.jsonl")};
    QStringList buttons;
    testing::QuestionAnswers answers({restoreWay(&buttons), pressing(Qt::Key_Return),
                                      pressing(Qt::Key_Return), pressing(Qt::Key_Return),
                                      pressing(Qt::Key_Return)});
    StoreStart start(database(), [] { return IdentityGuard{}; });
    MainWindow window;
    ASSERT_TRUE(start.show(window, &dialogs));

    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Start an empty farm"),
                                    QStringLiteral("Restore from file\u2026")}));
    EXPECT_EQ(dialogs.opens, 3);
    const QStringList& said = answers.messages();
    ASSERT_EQ(said.size(), 5);
    const QString question = said[0];
    EXPECT_TRUE(question.startsWith(QStringLiteral("harrowtally cannot open your farm: ")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("not deleted")));
    const qsizetype details =
        question.indexOf(QStringLiteral("Details: ") + QString::fromStdString(m_reason));
    EXPECT_GT(details, question.indexOf(QStringLiteral("Quit changes nothing"))) << question.toStdString();
    EXPECT_EQ(said[1], question);
    EXPECT_TRUE(said[2].startsWith(QStringLiteral("No events in notes.txt"))) << said[2].toStdString();
    EXPECT_EQ(said[3], question);

    const QStringList keptFiles = kept();
    ASSERT_EQ(keptFiles.size(), 1);
    const QString keptAs = QDir(m_data.path()).filePath(keptFiles.front());
    EXPECT_EQ(contents(keptAs), m_damaged);
    EXPECT_TRUE(said[4].startsWith(QStringLiteral("The damaged file is kept as %1. Restored").arg(keptAs)))
        << said[4].toStdString();

    ASSERT_NE(start.store(), nullptr);
    std::vector<std::string> names;
    for (const auto& id : start.store()->state().workerOrder)
        names.push_back(start.store()->state().workers.find(id)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Dube", "Ben Kaya"}));
    EXPECT_EQ(start.store()->log().all().size(), 3u);
    window.clearContent();
}

// "Start an empty farm": the normal day alone, the damaged file kept.
TEST_F(FreshStart, AnEmptyFarmInPlaceOfTheDamagedFile)
{
    test::FakeDialogs dialogs;
    testing::QuestionAnswers answers({emptyFarmWay(), pressing(Qt::Key_Return)});
    StoreStart start(database(), [] { return IdentityGuard{}; });
    MainWindow window;
    ASSERT_TRUE(start.show(window, &dialogs));
    EXPECT_EQ(dialogs.opens, 0);
    ASSERT_NE(start.store(), nullptr);
    ASSERT_EQ(start.store()->log().all().size(), 1u);
    EXPECT_EQ(start.store()->log().all().front().type(), "settings.normal_day");
    ASSERT_EQ(kept().size(), 1);
    EXPECT_EQ(contents(QDir(m_data.path()).filePath(kept().front())), m_damaged);
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_TRUE(answers.messages()[1].contains(QStringLiteral("empty farm")));
    window.clearContent();
}

// Quit (Escape), or a start nobody can answer (headless): the start ends
// and the damaged file stays where and as it was, nothing beside it.
TEST_F(FreshStart, QuitLeavesTheFileUntouched)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "Quit" : "headless");
        const QStringList before = files();
        const QDateTime modified = QFileInfo(database()).lastModified();
        test::FakeDialogs dialogs;
        testing::QuestionAnswers answers({pressing(Qt::Key_Escape)});
        StoreStart start(database(), [] { return IdentityGuard{}; });
        MainWindow window;
        EXPECT_FALSE(start.show(window, answered ? &dialogs : nullptr));
        EXPECT_EQ(answers.messages().size(), answered ? 1 : 0);
        EXPECT_EQ(files(), before);
        EXPECT_EQ(contents(database()), m_damaged);
        EXPECT_EQ(QFileInfo(database()).lastModified(), modified);
    }
}

// A move that cannot be made (here the file went meanwhile) says why and
// ends in Quit: nothing is started over a file that is still in the way.
TEST_F(FreshStart, AMoveThatFailsSaysWhy)
{
    const QString elsewhere = database() + QStringLiteral(".elsewhere");
    ASSERT_TRUE(QFile::rename(database(), elsewhere));
    QStringList buttons;
    test::FakeDialogs dialogs;
    testing::QuestionAnswers answers({emptyFarmWay(), [&](QuestionDialog& dialog) {
                                          buttons << dialog.verbButton()->text();
                                          testing::QuestionAnswers::press(dialog, Qt::Key_Return);
                                      }});
    EXPECT_EQ(offerWayBack(nullptr, m_reason, database(), dialogs).way, DamagedStoreWay::Quit);
    ASSERT_EQ(answers.messages().size(), 2);
    EXPECT_TRUE(answers.messages()[1].startsWith(
        QStringLiteral("The damaged file %1 could not be moved aside: ").arg(database())))
        << answers.messages()[1].toStdString();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Quit")});
    EXPECT_EQ(files(), QStringList{QFileInfo(elsewhere).fileName()});
}

// A journal that cannot follow the database (its name taken by a folder)
// puts the database back: the journal, which may hold the last changes, is
// never left behind to be deleted, nor read into a fresh file.
TEST_F(FreshStart, AJournalThatCannotMovePutsEverythingBack)
{
    const QDateTime at(QDate(2026, 12, 15), QTime(22, 43, 5));
    ASSERT_TRUE(QDir().mkpath(damagedFilePath(database(), at) + QStringLiteral("-wal")));
    {
        QFile wal(database() + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("journal");
    }
    QString error;
    EXPECT_EQ(moveStoreAside(database(), at, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(database()), m_damaged);
    EXPECT_EQ(contents(database() + QStringLiteral("-wal")), QByteArray("journal"));
    EXPECT_TRUE(kept().isEmpty());
}

// A name already taken at that second is not overwritten, and the journal
// files go with the database so the fresh file does not read them.
TEST_F(FreshStart, TheMovedFileTakesAFreeNameAndItsJournals)
{
    const QDateTime at(QDate(2026, 12, 15), QTime(22, 43, 5));
    // Asking for the path does not create the file, so the test writes one there itself to make
    // the name taken.
    const QString first = damagedFilePath(database(), at);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("harrowtally-damaged-20261215-224305.sqlite3"));
    {
        QFile taken(first);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("an earlier one");
    }
    {
        // SQLite finds this journal by the database's name plus "-wal", so it must take the new
        // name with the same ending to stay with its database.
        QFile wal(database() + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("journal");
    }
    QString error;
    const std::optional<QString> moved = moveStoreAside(database(), at, &error);
    ASSERT_TRUE(moved.has_value()) << error.toStdString();
    // The counter starts at 2 and stands before the extension, so the file keeps its .sqlite3
    // ending.
    EXPECT_EQ(QFileInfo(*moved).fileName(), QStringLiteral("harrowtally-damaged-20261215-224305-2.sqlite3"));
    EXPECT_EQ(contents(first), QByteArray("an earlier one"));
    EXPECT_EQ(contents(*moved), m_damaged);
    EXPECT_EQ(contents(*moved + QStringLiteral("-wal")), QByteArray("journal"));
    EXPECT_FALSE(QFileInfo::exists(database() + QStringLiteral("-wal")));
}

} // namespace
} // namespace ht
