/*
 * Checks the detail pane of one worker by feeding farm events into a rig, selecting the worker and
 * reading back what the widgets show. Three of the tests expect figures worked out from
 * historyFarm(), so a changed booking there shifts sums, dates and row order in them. Expected
 * table rows are compared as flat text built by rowTexts(), while looks and accessible text are
 * read from the table itself. The last test drives the pane's buttons instead and checks the
 * events they append.
 */
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/painted_table.h"
#include "kit/section_frame.h"
#include "kit/style.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/worker_detail_pane.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QAccessible>

namespace ht {
namespace {

using test::click;
using test::WorkersRig;

// Ann (w1) booked on two Orchard tasks, on Orchard itself and on a task of
// the sub-area Block A, on Dairy, and on a node no longer in the tree; Ben
// (w2) has three sick marks and a 0-hour close-out.
std::vector<EventDraft> historyFarm()
{
    std::vector<EventDraft> d;
    d.emplace_back("worker.added", "w1", Json{{"name", "Ann"}});
    d.emplace_back("worker.added", "w2", Json{{"name", "Ben"}});
    d.emplace_back("area.added", "o", Json{{"name", "Orchard"}});
    d.emplace_back("task.added", "prune", Json{{"name", "Prune"}, {"parentId", "o"}});
    d.emplace_back("task.added", "pick", Json{{"name", "Pick"}, {"parentId", "o"}});
    d.emplace_back("area.added", "blk", Json{{"name", "Block A"}, {"parentId", "o"}});
    d.emplace_back("task.added", "thin", Json{{"name", "Thin"}, {"parentId", "blk"}});
    d.emplace_back("area.added", "d", Json{{"name", "Dairy"}});
    // Books one closed-out allocation as two events sharing an id: the plan carries date, worker
    // and node, the actual only the hours. A call with another id is therefore a separate booking,
    // even for the same day and worker.
    const auto booked = [&d](const char* id, const char* date, const char* worker, const char* node,
                             double actual) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", date}, {"workerId", worker}, {"nodeId", node}, {"thirds", {0}}});
        d.emplace_back("alloc.actual", id, Json{{"hours", actual}});
    };
    booked("a1", "2026-07-20", "w1", "prune", 3);
    booked("a2", "2026-07-21", "w1", "pick", 4);
    booked("a3", "2026-07-21", "w1", "o", 2);
    booked("a4", "2026-07-22", "w1", "thin", 1);
    booked("a5", "2026-07-23", "w1", "d", 2);
    booked("a6", "2026-07-23", "w1", "gone", 0.1);
    // Zero hours must add neither hours, a day nor an area, so Ben ends up with an empty history
    // although he has an actual.
    booked("b1", "2026-07-20", "w2", "prune", 0);
    // A mark's id joins date and worker, so the payload needs only the kind.
    for (const char* date : {"2026-07-21", "2026-07-22", "2026-07-23"})
        d.emplace_back("attendance.marked", std::string(date) + "/w2", Json{{"kind", "sick"}});
    d.emplace_back("attendance.marked", "2026-08-10/w1", Json{{"kind", "vacation"}}); // ahead of today
    return d;
}

// Each row's shown texts in order, a path behind its name.
QStringList rowTexts(const PaintedTable* table)
{
    // The aside follows its cell as an entry of its own, and only when present. A node row thus
    // has five parts, as in "Pick|Orchard – Pick|4|1|...", and a group row without a path has
    // four.
    QStringList rows;
    for (const PaintedTable::Row& row : table->rows()) {
        QStringList cells;
        for (const PaintedTable::Cell& cell : row.cells) {
            cells << cell.text;
            if (!cell.aside.isEmpty())
                cells << cell.aside;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST(WorkerDetailPane, ShowsStatsStripAndTheTableByTopLevelArea)
{
    WorkersRig rig(historyFarm());
    rig.view->select(WorkersSelection::worker("w1"));
    WorkerDetailPane* pane = rig.view->detailPane();
    // Hours are 3 + 4 + 2 + 1 + 2 + 0.1 = 12.1. Six bookings make four days, because the 21st and
    // the 23rd hold two each. The missing node counts as an area beside Orchard and Dairy, and the
    // vacation counts although its date lies ahead.
    EXPECT_EQ(pane->statTexts(), (QStringList{QStringLiteral("Hours=12.1"), QStringLiteral("Days worked=4"),
                                              QStringLiteral("Areas=3"), QStringLiteral("vacation=1")}));
    ASSERT_NE(pane->strip(), nullptr);
    const auto& segments = pane->strip()->segments();
    // Stops the test here on a wrong count, since the lines below index the segments directly.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].toolTip, QStringLiteral("Orchard \u00b7 10 h"));
    EXPECT_EQ(segments[1].toolTip, QStringLiteral("Dairy \u00b7 2 h"));
    // A node missing from the tree: named "—", no text on its segment, at least 3 wide.
    EXPECT_EQ(segments[2].toolTip, QStringLiteral("\u2014 \u00b7 0.1 h"));
    EXPECT_TRUE(segments[2].name.isEmpty());
    EXPECT_GE(pane->strip()->segmentRects()[2].width(), 3);

    // Thin, booked on the 22nd, is Orchard's latest work, so the group row and Thin's row share
    // this date.
    const QString orchardLast = QString::fromStdString(shortDateLabel("2026-07-22"));
    // Groups run by falling hours (10, 2, 0.1), and so do the nodes inside Orchard (4, 3, 1). The
    // 2 hours booked on Orchard itself get no row of their own: they show only in the group's 10,
    // which is more than the 8 of its tasks. Dairy and the missing node are booked directly, so
    // each is a group row with nothing beneath it.
    EXPECT_EQ(rowTexts(pane->table()),
              (QStringList{
                  QStringLiteral("Orchard|10|3|") + orchardLast,
                  QStringLiteral("Pick|Orchard \u2013 Pick|4|1|") +
                      QString::fromStdString(shortDateLabel("2026-07-21")),
                  QStringLiteral("Prune|Orchard \u2013 Prune|3|1|") +
                      QString::fromStdString(shortDateLabel("2026-07-20")),
                  QStringLiteral("Thin|Orchard \u2013 Block A \u2013 Thin|1|1|") + orchardLast,
                  QStringLiteral("Dairy|2|1|") + QString::fromStdString(shortDateLabel("2026-07-23")),
                  QStringLiteral("\u2014|0.1|1|") + QString::fromStdString(shortDateLabel("2026-07-23"))}));
}

// The last date of every row, group rows included, is drawn muted and
// regular; the figures beside it are not muted, and bold on group rows.
TEST(WorkerDetailPane, LastDatesAreMutedOnGroupAndNodeRows)
{
    WorkersRig rig(historyFarm());
    rig.view->select(WorkersSelection::worker("w1"));
    const PaintedTable* table = rig.view->detailPane()->table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 6);
    const QColor muted = style::colour("muted");
    for (const PaintedTable::Row& row : table->rows()) {
        ASSERT_EQ(row.cells.size(), 4u);
        // Resolves the variant through the style sheet's lookup, so the test compares the
        // resulting colour and weight and not the variant's name.
        const auto look = [](const PaintedTable::Cell& cell) {
            return style::look("td", cell.variant.toStdString());
        };
        // Names the row in a failure message, which the loop would otherwise leave unclear.
        SCOPED_TRACE(row.cells.back().text.toStdString() + (row.group ? " (group)" : ""));
        EXPECT_EQ(look(row.cells.back()).colour, muted);
        EXPECT_NE(look(row.cells[1]).colour, muted); // the hours
        EXPECT_EQ(look(row.cells.back()).text.weight, 400);
        EXPECT_EQ(look(row.cells[1]).text.weight, row.group ? 700 : 400);
    }
    // Only the top-level areas head a shaded group, each with its colour square.
    std::vector<bool> groups;
    for (const PaintedTable::Row& row : table->rows()) {
        groups.push_back(row.group);
        EXPECT_EQ(row.cells.front().swatch.isValid(), row.group);
    }
    // Orchard and its three tasks, then Dairy and the missing node, which are groups without node
    // rows.
    EXPECT_EQ(groups, (std::vector<bool>{true, false, false, false, true, true}));
}

// The painted table reads out every row, its figures named by their columns.
TEST(WorkerDetailPane, TheTableReadsOutEveryRow)
{
    WorkersRig rig(historyFarm());
    rig.view->select(WorkersSelection::worker("w1"));
    const PaintedTable* table = rig.view->detailPane()->table();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->accessibleName().isEmpty());
    // The query takes a non-const object, hence the cast. Qt keeps ownership of the interface it
    // returns, so the test must not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<PaintedTable*>(table));
    ASSERT_NE(iface, nullptr);
    QAccessibleTableInterface* grid = iface->tableInterface();
    ASSERT_NE(grid, nullptr);
    QStringList lines;
    for (int row = 0; row < grid->rowCount(); ++row)
        lines << grid->rowDescription(row);
    ASSERT_EQ(lines.size(), 6);
    // Row 1 is Pick, the first node under Orchard. Its path is read out after the name without a
    // column title, whereas row 5 has no path and goes straight on to the hours.
    EXPECT_EQ(lines[1], QStringLiteral("Pick, Orchard \u2013 Pick, Hours 4, Days 1, Last worked ") +
                            QString::fromStdString(shortDateLabel("2026-07-21")));
    EXPECT_EQ(lines[5], QStringLiteral("\u2014, Hours 0.1, Days 1, Last worked ") +
                            QString::fromStdString(shortDateLabel("2026-07-23")));
}

// Today is 28 July 2026: a last date of 2025 names its year in the roster,
// the top bar and the history; one of this year does not.
TEST(WorkerDetailPane, LastDatesOfAnotherYearNameIt)
{
    std::vector<EventDraft> d;
    d.emplace_back("worker.added", "w1", Json{{"name", "Ann"}});
    d.emplace_back("worker.added", "w2", Json{{"name", "Ben"}});
    d.emplace_back("area.added", "o", Json{{"name", "Orchard"}});
    d.emplace_back("task.added", "prune", Json{{"name", "Prune"}, {"parentId", "o"}});
    const auto booked = [&d](const char* id, const char* date, const char* worker) {
        d.emplace_back("alloc.planned", id,
                       Json{{"date", date}, {"workerId", worker}, {"nodeId", "prune"}, {"thirds", {0}}});
        d.emplace_back("alloc.actual", id, Json{{"hours", 2}});
    };
    booked("a1", "2025-12-30", "w1");
    booked("b1", "2026-07-20", "w2");
    WorkersRig rig(d);

    RosterPage* page = rig.view->rosterPage();
    // The dates are spelled out here, not built with shortDateLabel(), so a change in that
    // function's format would show up.
    EXPECT_EQ(page->rowOf("w1")->last->text(), QStringLiteral("Tue 30 Dec 2025"));
    EXPECT_EQ(page->rowOf("w2")->last->text(), QStringLiteral("Mon 20 Jul"));

    // Opens the history by a click on the roster row, where the other tests call select().
    click(page->rowOf("w1")->row, {20, page->rowOf("w1")->row->height() / 2});
    EXPECT_EQ(rig.view->frame()->subtitleLabel()->text(),
              QStringLiteral("2 h over 1 day · last worked Tue 30 Dec 2025"));
    // A single booking gives the group and its node the same figures and the same date.
    EXPECT_EQ(rowTexts(rig.view->detailPane()->table()),
              (QStringList{QStringLiteral("Orchard|2|1|Tue 30 Dec 2025"),
                           QStringLiteral("Prune|Orchard – Prune|2|1|Tue 30 Dec 2025")}));
}

TEST(WorkerDetailPane, AWorkerWithMarksOnlyShowsZerosAndTheEmptyText)
{
    WorkersRig rig(historyFarm());
    rig.view->select(WorkersSelection::worker("w2"));
    WorkerDetailPane* pane = rig.view->detailPane();
    // Only kinds of mark that occur get a stat: sick is listed, the others are left out, while the
    // three work figures stay even at 0.
    EXPECT_EQ(pane->statTexts(), (QStringList{QStringLiteral("Hours=0"), QStringLiteral("Days worked=0"),
                                              QStringLiteral("Areas=0"), QStringLiteral("sick=3")}));
    // With nothing counted, the strip and the table are absent altogether, not merely empty, so
    // code using either pointer has to check it first.
    EXPECT_EQ(pane->strip(), nullptr);
    EXPECT_EQ(pane->table(), nullptr);
    ASSERT_NE(pane->emptyLabel(), nullptr);
    EXPECT_EQ(pane->emptyLabel()->text(),
              QStringLiteral("Nothing recorded yet \u2014 Ben's closed-out days will land here."));
}

TEST(WorkerDetailPane, RenameAndDeactivateKeepThePaneOpen)
{
    WorkersRig rig(historyFarm());
    rig.view->select(WorkersSelection::worker("w1"));
    WorkerDetailPane* pane = rig.view->detailPane();

    // Neither a cancelled prompt nor an answer of blanks may append an event.
    rig.dialogs.promptAnswer = std::nullopt; // cancelled
    click(pane->renameButton());
    rig.dialogs.promptAnswer = QStringLiteral("   ");
    click(pane->renameButton());
    EXPECT_TRUE(rig.newEvents().empty());
    // Both prompts above were recorded; the first shows that the question carries the worker's
    // current name.
    EXPECT_EQ(rig.dialogs.questions.first(), QStringLiteral("Rename worker: Ann"));
    EXPECT_EQ(rig.dialogs.verbs.first(), QStringLiteral("Rename"));

    // The outer blanks are trimmed and the inner one is kept, giving "Anna Dube" in the payload.
    rig.dialogs.promptAnswer = QStringLiteral("  Anna Dube ");
    click(pane->renameButton());
    std::vector<Event> events = rig.newEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type(), "worker.renamed");
    EXPECT_EQ(events[0].payload(), (Json{{"name", "Anna Dube"}}));
    EXPECT_EQ(rig.view->frame()->titleLabel()->text(), QStringLiteral("Anna Dube"));

    click(pane->archiveButton());
    // Each call returns just the events added since the one before, so the rename is not counted
    // again here.
    events = rig.newEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload(), (Json{{"archived", true}}));
    EXPECT_EQ(rig.view->selection(), WorkersSelection::worker("w1"));
    // Compares with the pointer fetched before the rename: the same widget must still be showing,
    // not a rebuilt one.
    EXPECT_EQ(rig.view->currentPane(), static_cast<QWidget*>(pane));
    EXPECT_EQ(pane->archiveButton()->text(), QStringLiteral("Reactivate"));
    // Still counted: the history stays with a deactivated worker.
    EXPECT_EQ(pane->statTexts().first(), QStringLiteral("Hours=12.1"));
    // The same button now works the other way round and sends archived as false.
    click(pane->archiveButton());
    EXPECT_EQ(rig.newEvents()[0].payload(), (Json{{"archived", false}}));
}

} // namespace
} // namespace ht
