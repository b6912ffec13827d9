/*
 * Checks the crew's day sheet from events to finished PDF, reading the result back as text with
 * poppler's command-line tools. PrintBoard replaces the save, printer and warning dialogs with
 * lambdas that record what they are given, so a click or a key runs through to a file in a
 * temporary folder with nobody answering. Export and print share one set of expectations,
 * expectCrewSheet, since both must give the same sheet. The paging test and the rendered screen go
 * past the board and call writeDayPlanPdf directly.
 */
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "kit/file_places.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "planning/board_fixture.h"
#include "planning/day_plan.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/day_plan_printer.h"
#include "planning/ui/planning_view.h"
#include "state/store.h"
#include "state/ui/store_provider.h"
#include "support/demo_farm_fixture.h"
#include "support/screens.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

// The board opens on this date by itself, so the plans and the sick mark must carry it to reach
// the sheet. Changing it also means changing the expected heading, the file name and the date a
// week later.
constexpr const char* today = "2025-08-06";

// Two tasks under an area, four active workers (one sick, one unplanned)
// and an archived one whose plan must not reach the crew.
std::vector<EventDraft> crewFarm()
{
    std::vector<EventDraft> d;
    d.emplace_back("area.added", "a1", Json{{"name", "Orchard"}});
    d.emplace_back("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}});
    d.emplace_back("task.added", "t2", Json{{"name", "Weeding"}, {"parentId", "a1"}});
    d.emplace_back("task.added", "t3", Json{{"name", "Irrigation"}});
    // The element type is deduced from the first, spelled-out pair, whose literals decay to const
    // char*; names of different lengths therefore fit, and the other braces convert to it.
    for (const auto& [id, name] : {std::pair{"w1", "Ann Dube"},
                                   {"w2", "Ben Kaya"},
                                   {"w3", "Cy Moyo"},
                                   {"w4", "Di Zulu"},
                                   {"w5", "Gus Old"}})
        d.emplace_back("worker.added", id, Json{{"name", name}});
    d.emplace_back("worker.archived", "w5", Json{{"archived", true}});
    // Thirds count from 0, so Ann's {0, 1} and {2} fill her day with two tasks, while Ben's {0, 1,
    // 2} is one task all day.
    const auto plan = [&](const char* id, const char* worker, const char* node, std::vector<int> thirds) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", today}, {"workerId", worker}, {"nodeId", node}, {"thirds", thirds}});
    };
    plan("x1", "w1", "t1", {0, 1});
    plan("x2", "w1", "t3", {2});
    plan("x3", "w2", "t2", {0, 1, 2});
    plan("x4", "w3", "t2", {0});
    // Ann's x2 also puts Irrigation on the sheet, so the task name cannot show whether this plan
    // leaked; expectCrewSheet looks for the worker's name instead.
    plan("x5", "w5", "t3", {0});
    // The key joins date and worker, here 2025-08-06/w3. Cy is both planned (x4) and sick, the
    // pairing that the exact count of Weeding in expectCrewSheet depends on.
    d.emplace_back("attendance.marked", rowKey(today, "w3"), Json{{"kind", "sick"}, {"note", "Phoned in"}});
    return d;
}

// Runs a tool to its end and returns its standard output. Failures are recorded with EXPECT
// because ASSERT needs a function returning void; a missing program gives an empty string, so the
// caller goes on and its own text checks may fail as well.
QString run(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(path.isEmpty()) << program.toStdString() << " missing: scripts/deps installs poppler-utils";
    if (path.isEmpty())
        return {};
    QProcess process;
    process.start(path, arguments);
    // The limit is 30 seconds, so a hanging tool fails the test instead of stalling the whole run.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& file)
{
    // With -layout the columns of the page stay side by side in the text, and the last dash sends
    // it to standard output, where run() collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The sheet of the crew farm's day, whichever way it was made.
void expectCrewSheet(const QString& file)
{
    const QString text = pdfText(file);
    // The literals hold UTF-8 dashes and middle dots, hence fromUtf8 in the search below.
    for (const char* expected :
         {"Day plan · Wed 6 Aug 2025", "Normal day 07:00–16:00", "Ann Dube", "Ben Kaya", "Cy Moyo", "Di Zulu",
          "Pruning", "Weeding", "Irrigation", "Orchard", "Sick — Phoned in", "4 workers · 18.5 h planned"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in\n"
                                                                << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Gus Old"))) << "an archived worker on the sheet";
    // Absent workers' plans stay off the sheet, as the board hides them.
    EXPECT_EQ(text.count(QStringLiteral("Weeding")), 3) << text.toStdString();
}

// The board fixture over the crew farm, its dialogs replaced by recorders.
struct PrintBoard : test::Board
{
    // A child of the view, borrowed here and not to be deleted.
    DayPlanActions* actions = nullptr;
    // The files that the dialogs name by default lie in here, and the folder is removed together
    // with the fixture.
    QTemporaryDir dir;
    QStringList proposed;
    QStringList warnings;
    QString answer; // the save dialog's answer
    int printerSetUps = 0;

    PrintBoard() : Board(crewFarm())
    {
        actions = view->findChild<DayPlanActions*>();
        // ASSERT cannot be used in a constructor, as it returns from the function with a
        // value-less return.
        EXPECT_NE(actions, nullptr);
        answer = dir.filePath(QStringLiteral("plan.pdf"));
        DayPlanDialogs dialogs;
        // The lambdas hold this, so the fixture must stay in place for as long as the actions can
        // call them.
        dialogs.saveFileName = [this](QWidget*, const QString& path) {
            proposed << path;
            return answer;
        };
        // Turns the print job into a PDF, so the printed sheet can be read back like an exported
        // one. Returning true plays the user accepting the dialog.
        dialogs.setUpPrinter = [this](QWidget*, QPrinter& printer) {
            ++printerSetUps;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
            return true;
        };
        dialogs.warn = [this](QWidget*, const QString& message) { warnings << message; };
        actions->setDialogs(dialogs);
    }
};

TEST(DayPlanPrinter, ExportPdfWritesTheShownDaysWorkersAndTasks)
{
    PrintBoard board;
    EXPECT_EQ(board.actions->exportButton()->text(), QStringLiteral("Export PDF…"));
    QTest::mouseClick(board.actions->exportButton(), Qt::LeftButton);
    ASSERT_EQ(board.proposed.size(), 1);
    // In the documents folder (or at home), not where the program was started.
    EXPECT_EQ(board.proposed[0],
              QDir(documentsFolder()).filePath(QStringLiteral("harrowtally-plan-2025-08-06.pdf")));
    EXPECT_TRUE(board.warnings.isEmpty()) << board.warnings.join(QStringLiteral("\n")).toStdString();
    expectCrewSheet(board.answer);
    // The faces travel inside the file, so the sheet prints the same anywhere.
    const QString fonts = run(QStringLiteral("pdffonts"), {board.answer});
    for (const QString& line : fonts.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("IBMPlex"))) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
        }
    }
    // The loop above checks nothing when no line names the family, so these two make sure that
    // both faces were there to check.
    EXPECT_TRUE(fonts.contains(QStringLiteral("IBMPlexSans"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("IBMPlexMono"))) << fonts.toStdString();

    // Another day of the board gives that day's sheet.
    QTest::mouseClick(board.view->nextWeekButton(), Qt::LeftButton);
    // The answer has not changed, so this writes over the first sheet. A week after 6 August is
    // the 13th, for which crewFarm plans nothing, so Pruning has to be gone.
    QTest::mouseClick(board.actions->exportButton(), Qt::LeftButton);
    const QString text = pdfText(board.answer);
    EXPECT_TRUE(text.contains(QStringLiteral("Wed 13 Aug 2025"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Pruning")));
}

TEST(DayPlanPrinter, CtrlPPrintsThroughThePrinterButNotFromATextField)
{
    PrintBoard board;
    QTest::keyClick(board.view, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(board.printerSetUps, 1);
    EXPECT_TRUE(board.warnings.isEmpty());
    expectCrewSheet(board.dir.filePath(QStringLiteral("printed.pdf")));

    QLineEdit* filter = board.view->findChild<QLineEdit*>();
    ASSERT_NE(filter, nullptr);
    filter->setFocus();
    // The count must stay at 1: the shortcut is ignored while the focus is in a text field, and
    // the button below still raises it to 2.
    QTest::keyClick(filter, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(board.printerSetUps, 1);
    QTest::mouseClick(board.actions->printButton(), Qt::LeftButton);
    EXPECT_EQ(board.printerSetUps, 2);
}

TEST(DayPlanPrinter, CancelWritesNothingAndAFailedWriteIsReportedAndKeepsTheOldFile)
{
    PrintBoard board;
    // An empty path is what the save dialog gives back on cancel; neither a file nor a warning may
    // follow.
    board.answer.clear();
    QTest::mouseClick(board.actions->exportButton(), Qt::LeftButton);
    EXPECT_TRUE(QDir(board.dir.path()).isEmpty());
    EXPECT_TRUE(board.warnings.isEmpty());

    // The parent folder is not there, so the write has to fail, and the failure must not create it
    // either.
    board.answer = board.dir.filePath(QStringLiteral("no-such-folder/plan.pdf"));
    QTest::mouseClick(board.actions->exportButton(), Qt::LeftButton);
    ASSERT_EQ(board.warnings.size(), 1);
    EXPECT_TRUE(board.warnings[0].startsWith(QStringLiteral("Could not write ")))
        << board.warnings[0].toStdString();
    EXPECT_FALSE(QFile::exists(board.answer));

    // A read-only folder: the old file stays whole and the user is told.
    board.answer = board.dir.filePath(QStringLiteral("plan.pdf"));
    QFile old(board.answer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old plan");
    old.close();
    // Taking away the folder's write permission leaves the old file itself writable. A writer that
    // truncated it in place would still succeed here, so the warning expected below also shows
    // that the new sheet is not written straight over the old one.
    QFile::setPermissions(board.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Asked while the folder is read-only: a user such as root can write regardless, and then the
    // export may succeed, so the checks are skipped.
    const bool rootIgnoresPermissions = QFileInfo(board.dir.path()).isWritable();
    QTest::mouseClick(board.actions->exportButton(), Qt::LeftButton);
    // Restored before the checks, because a failing ASSERT leaves the test at once and the
    // temporary folder could then not be emptied.
    QFile::setPermissions(board.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!rootIgnoresPermissions) {
        // Two, counting the warning about the missing folder above.
        EXPECT_EQ(board.warnings.size(), 2);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old plan"));
    }
}

// A4 and Letter, portrait, and a crew too long for one page: every worker
// once, the rows never cut, pages numbered.
TEST(DayPlanPrinter, PagesInA4AndLetterWithEveryWorkerOnce)
{
    test::Farm farm;
    farm.node("t1", "Pruning");
    for (int i = 1; i <= 45; ++i) {
        const std::string id = "w" + std::to_string(i);
        // Spreads the crew over the day: worker 1 gets third 1, worker 2 third 2, worker 3 third
        // 0, and so on.
        farm.worker(id, "Worker " + std::to_string(i)).alloc("x" + id, test::monday, id, "t1", {i % 3});
    }
    const DayPlan plan = buildDayPlan(farm.s, test::monday);
    struct Case
    {
        QPageSize::PageSizeId size;
        // Points are 1/72 inch: Letter is 8.5 × 72 = 612 by 11 × 72 = 792, and A4's 210 × 297 mm
        // round to 595 by 842.
        const char* pdfinfoSize;
    };
    QTemporaryDir dir;
    for (const Case& c :
         {Case{QPageSize::A4, "595 x 842 pts (A4)"}, Case{QPageSize::Letter, "612 x 792 pts (letter)"}}) {
        const QString file = dir.filePath(QStringLiteral("plan.pdf"));
        ASSERT_EQ(writeDayPlanPdf(plan, file, QPageSize(c.size)), QString());
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.pdfinfoSize))) << info.toStdString();
        const QString text = pdfText(file);
        for (int i = 1; i <= 45; ++i) {
            // The space at the end keeps "Worker 4 " from also matching Worker 40 to 45.
            const QString name = QStringLiteral("Worker %1 ").arg(i);
            EXPECT_EQ(text.count(name), 1) << name.toStdString();
        }
        // The total is left open, as the two papers differ in height and may need different
        // numbers of pages.
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("45 workers · "))) << text.toStdString();
    }
}

// The demo farm's sheet of its fixed day, for looking at (scripts/screens):
// the PDF and, through pdftoppm, its first page as a PNG.
TEST(Screens, DayPlanSheet)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoFarm farm;
    const QString file = QDir(dir).filePath(QStringLiteral("day-plan.pdf"));
    const DayPlan plan = buildDayPlan(farm.state(), todayKey(farm.clock));
    ASSERT_EQ(writeDayPlanPdf(plan, file, QPageSize(QPageSize::A4)), QString());
    // With -singlefile just the first page is written and no page number is added to the name,
    // giving day-plan.png; at 110 dpi an A4 page is about 909 by 1286 pixels.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-singlefile"),
         file, QDir(dir).filePath(QStringLiteral("day-plan"))});
}

} // namespace
} // namespace ht
