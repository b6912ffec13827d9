/*
 * Drives the planning view with synthetic mouse, key and drag events and checks both what it shows
 * and what it appends to the log. The Board fixture supplies a small farm (Ann, Ben, Cy and Di as
 * rows 0 to 3, with Cy closed out), or the larger demo farm. Its fresh() and freshRaw() hand over
 * the events since the last such call, so the order of those calls matters within a test, while
 * appends counts batches. The path tested is event, selection or clipboard, then store, then the
 * rebuilt rows, footer and buttons.
 */
#include "areas/ui/area_tree_browser.h"
#include "calendar/calendar.h"
#include "demo/demo_seed.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "log/event_log.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/day_plan_printer.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/selection_bar.h"
#include "planning/ui/side_panel.h"
#include "planning/ui/week_strip.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace ht {
namespace {

using test::Board;
using test::dropOn;
using test::today;
using test::workerMime;

// The farm's own events do not count as steps to undo, so each shortcut finds an empty history,
// answers with a toast and appends nothing.
TEST(PlanningViewKeys, UndoAndRedoKeysToastAndAcceptCtrlOrCommand)
{
    Board b(true);
    EXPECT_FALSE(b.view->undoButton()->isEnabled());
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Nothing to undo"));
    EXPECT_EQ(b.view->redoButton()->toolTip(), QStringLiteral("Nothing to redo"));
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char* toast;
    };
    // Meta stands beside Ctrl for undo, and redo has two forms: Ctrl+Shift+Z and Ctrl+Y.
    const Case cases[] = {
        {Qt::Key_Z, Qt::ControlModifier, "Nothing to undo"},
        {Qt::Key_Z, Qt::MetaModifier, "Nothing to undo"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Nothing to redo"},
        {Qt::Key_Y, Qt::ControlModifier, "Nothing to redo"},
    };
    for (const Case& c : cases) {
        b.key(c.key, c.mods);
        EXPECT_EQ(b.view->toast(), QString::fromUtf8(c.toast)) << c.key;
        // The footer must show the same toast that the view holds.
        EXPECT_EQ(b.view->footer()->content().toast, QString::fromUtf8(c.toast));
    }
    EXPECT_TRUE(b.fresh().empty());
    // The demo day of a fixed weekday: every active worker has a row.
    EXPECT_EQ(b.view->rowCount(), 12);
    EXPECT_EQ(b.view->statusChip()->text(), QStringLiteral("Today"));
}

// Brings the board into a state where the undo, redo and clipboard texts all have something to
// name, then compares each with the Ctrl wording.
TEST(PlanningViewKeys, HintsAndTooltipsNameTheCtrlKeyOfThisKeyboard)
{
    Board b;
    // A block on the clipboard, and a clear to undo and one to redo.
    const auto select = [&b](int row, int fromThird, int toThird) {
        // Press, move and release are sent separately, since a drag is what spans several thirds;
        // with equal thirds it amounts to a click.
        QTest::mousePress(b.row(row), Qt::LeftButton, {}, b.cell(row, fromThird));
        QTest::mouseMove(b.row(row), b.cell(row, toThird));
        QTest::mouseRelease(b.row(row), Qt::LeftButton, {}, b.cell(row, toThird));
    };
    // Ann's Pruning, x1, covers thirds 0 and 1. It is copied first and then cleared, which leaves
    // one block on the clipboard.
    select(0, 0, 1);
    b.key(Qt::Key_C, Qt::ControlModifier);
    b.key(Qt::Key_Delete);
    select(1, 0, 0);
    b.key(Qt::Key_Delete);
    // Undo takes back the latest clear, Ben's. That leaves Ann's clear to undo and Ben's to redo,
    // so both tooltips can be checked at once.
    b.key(Qt::Key_Z, Qt::ControlModifier);
    // The undone block comes back under its old id, x2, and not as a new allocation.
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"x1 removed", "x2 removed", "x2 planned w2 t2 [0]"}));

    EXPECT_TRUE(b.view->sideFoot()->plainText().contains(
        QStringLiteral("cells; Ctrl+C copies, Ctrl+V pastes from the cell you select")))
        << b.view->sideFoot()->plainText().toStdString();
    std::vector<std::string> bold;
    for (const TextRun& run : b.view->sideFoot()->runs())
        if (run.bold)
            bold.push_back(run.text);
    // The runs are compared in order, so this also fixes the sequence in which the hint names the
    // keys.
    EXPECT_EQ(bold, (std::vector<std::string>{"Ctrl+C", "Ctrl+V", "Delete", "⠿"}));
    // Painted, it still reads as its text to assistive technology.
    QAccessibleInterface* foot = QAccessible::queryAccessibleInterface(b.view->sideFoot());
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->role(), QAccessible::StaticText);
    EXPECT_EQ(foot->text(QAccessible::Name), b.view->sideFoot()->plainText());
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Undo clear (Ctrl+Z)"));
    EXPECT_EQ(b.view->redoButton()->toolTip(), QStringLiteral("Redo clear (Ctrl+Shift+Z)"));
    EXPECT_EQ(b.view->footer()->content().clipboard,
              QStringLiteral("· 1 block on the clipboard — select a cell and Ctrl+V, any day"));
    EXPECT_EQ(b.view->frame()->titleBlock()->toolTip(), QStringLiteral("Go to date (Ctrl+G)"));
    auto* actions = b.view->findChild<DayPlanActions*>();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->printButton()->toolTip(), QStringLiteral("Print the day plan for the crew (Ctrl+P)"));

    // No text on the board, shown or read out, names the Command key.
    const QChar command(0x2318);
    for (const QWidget* w : b.provider->findChildren<QWidget*>()) {
        for (const QString& text : {w->toolTip(), w->accessibleName(), w->accessibleDescription()})
            EXPECT_FALSE(text.contains(command))
                << w->metaObject()->className() << ": " << text.toStdString();
    }
}

TEST(PlanningViewKeys, TypingInTheFilterBoxLeavesTheBoardAlone)
{
    Board b;
    // Selected first so that a Backspace or Delete leaking out of the filter box would have Ann's
    // block to remove.
    QTest::mouseClick(b.row(0), Qt::LeftButton, {}, b.cell(0, 0));
    ASSERT_TRUE(b.view->selectionRect());
    QLineEdit* edit = b.view->filterBox()->edit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("pru"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // The caret is at the end of the text, so Delete changes nothing: "pru" became "pr" with the
    // Backspace and stays so.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(b.view->filterText(), QStringLiteral("pr"));
    // Ctrl+Z is the field's own undo there, not the board's.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("pru"));
    EXPECT_TRUE(b.view->selection().cellSelection);
    EXPECT_TRUE(b.view->toast().isEmpty());
    EXPECT_TRUE(b.fresh().empty());
    // A press on the board takes the focus from the field; the same key then clears the cells.
    QTest::mouseClick(b.row(0), Qt::LeftButton, {}, b.cell(0, 0));
    ASSERT_EQ(QApplication::focusWidget(), b.view->boardFocus());
    // Sent to whichever widget has the focus, as a keyboard would, to show that the key now
    // reaches the board.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"x1 removed"}));
}

TEST(PlanningViewSelection, WeekButtonsKeepTheCellsAndADayCellClearsThem)
{
    Board b;
    QTest::mouseClick(b.row(1), Qt::LeftButton, {}, b.cell(1, 2));
    // A copy, so that the later comparisons are against the selection as it was before the day
    // changed.
    const auto before = b.view->selection().cellSelection;
    ASSERT_TRUE(before);
    QTest::mouseClick(b.view->nextWeekButton(), Qt::LeftButton);
    EXPECT_EQ(b.view->shownDate(), "2025-08-13");
    EXPECT_EQ(b.view->selection().cellSelection, before);
    EXPECT_EQ(b.view->day().status, DayStatus::Ahead);
    EXPECT_TRUE(b.view->selectionBar()->isVisible());
    // Third 2 of Ben's row is empty, so the selection is not widened over a block and the bar
    // names no blocks.
    EXPECT_EQ(b.view->selectionBar()->bar().countText, "1 cell");

    QTest::mouseClick(b.view->todayButton(), Qt::LeftButton);
    EXPECT_EQ(b.view->shownDate(), today);
    EXPECT_EQ(b.view->selection().cellSelection, before);

    WeekStrip* week = b.view->weekStrip();
    // Cell 0 is the Monday of the shown week, 4 August. Choosing a day here drops the selection,
    // unlike the week and today buttons above.
    QTest::mouseClick(week, Qt::LeftButton, {}, week->cellRect(0).center().toPoint());
    EXPECT_EQ(b.view->shownDate(), "2025-08-04");
    EXPECT_FALSE(b.view->selection().cellSelection);
    EXPECT_FALSE(b.view->selectionBar()->isVisible());
}

TEST(PlanningViewClipboard, DragAcrossTwoRowsCopiesAndPastesDownAndRight)
{
    Board b;
    // Press in row 0 and drag into row 1: the grab keeps the events on row 0.
    QTest::mousePress(b.row(0), Qt::LeftButton, {}, b.cell(0, 0));
    // The point is given in row 0's coordinates though it lies over row 1, so it goes through
    // global ones; the view has to find the row under it by itself.
    const QPoint into = b.row(0)->mapFromGlobal(b.row(1)->mapToGlobal(b.cell(1, 0)));
    QTest::mouseMove(b.row(0), into);
    QTest::mouseRelease(b.row(0), Qt::LeftButton, {}, into);
    ASSERT_TRUE(b.view->selectionRect());
    // Widened over Pruning's two thirds.
    EXPECT_EQ(*b.view->selectionRect(), (SelectionRect{0, 1, 0, 1}));
    EXPECT_FALSE(b.view->selection().selectingCells);
    // Two rows by two thirds make 4 cells, holding Ann's Pruning and Ben's Weeding.
    EXPECT_EQ(b.view->selectionBar()->bar().countText, "4 cells · 2 blocks");
    EXPECT_TRUE(b.row(0)->decor().pieceSelected.at(0));
    // Ben's Weeding fills third 0 alone, but the frame covers thirds 0 to 1 here too, as the
    // selection is one rectangle over both rows.
    EXPECT_EQ(b.row(1)->decor().frame, std::make_pair(0, 1));

    b.key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(b.view->clipboard());
    EXPECT_EQ(b.view->clipboard()->items.size(), 2u);
    EXPECT_EQ(b.view->footer()->content().clipboard,
              QStringLiteral("· 2 blocks on the clipboard — select a cell and Ctrl+V, any day"));
    EXPECT_TRUE(b.fresh().empty());

    // A cell of row 2, third 1: the copy lands on rows 2–3, shifted one third right.
    QTest::mouseClick(b.row(2), Qt::LeftButton, {}, b.cell(2, 1));
    EXPECT_EQ(b.view->selectionBar()->buttonText(SelectionBarButton::Paste),
              QStringLiteral("Paste 2 → here"));
    b.key(Qt::Key_V, Qt::ControlModifier);
    // Both blocks go into one append.
    EXPECT_EQ(b.appends, 1);
    // Offsets count from the copied corner, row 0 and third 0. Pasted at row 2 and third 1, Ann's
    // [0,1] becomes [1,2] for w3, and Ben's [0], one row further down, becomes [1] for w4.
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w3 t1 [1,2]", "new2 planned w4 t2 [1]"}));

    // The clipboard outlives a change of day; Meta counts as Ctrl.
    QTest::mouseClick(b.view->nextWeekButton(), Qt::LeftButton);
    // No cell is selected anew: the week button keeps the selection, so the paste lands on the
    // same rows and thirds of 13 August.
    b.key(Qt::Key_V, Qt::MetaModifier);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"new1 planned w3 t1 [1,2]", "new2 planned w4 t2 [1]"}));
}

TEST(PlanningViewClipboard, DeleteClearsTheSelectedCellsInOneBatchAndUndoRestoresThem)
{
    Board b;
    // The drag touches just third 1 of both rows. Ann's block widens the selection to thirds 0 and
    // 1, and that is how Ben's block on third 0 comes to be cleared as well.
    QTest::mousePress(b.row(0), Qt::LeftButton, {}, b.cell(0, 1));
    QTest::mouseMove(b.row(1), b.cell(1, 1)); // delivered to another row: same routing
    QTest::mouseRelease(b.row(0), Qt::LeftButton, {},
                        b.row(0)->mapFromGlobal(b.row(1)->mapToGlobal(b.cell(1, 1))));
    EXPECT_EQ(*b.view->selectionRect(), (SelectionRect{0, 1, 0, 1}));
    b.key(Qt::Key_Delete);
    // One append for both removals makes them one step, which the single undo below takes back.
    EXPECT_EQ(b.appends, 1);
    EXPECT_EQ(b.fresh(), (std::vector<std::string>{"x1 removed", "x2 removed"}));
    EXPECT_TRUE(b.view->undoButton()->isEnabled());
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Undo clear (Ctrl+Z)"));

    QTest::mouseClick(b.view->undoButton(), Qt::LeftButton);
    EXPECT_EQ(b.view->toast(), QStringLiteral("Undid clear"));
    // Undo drops the selection too, so a second Delete would not hit the restored cells.
    EXPECT_FALSE(b.view->selection().cellSelection);
    EXPECT_EQ(b.view->redoButton()->toolTip(), QStringLiteral("Redo clear (Ctrl+Shift+Z)"));
    EXPECT_EQ(b.view->day().rows[0].allocations.size(), 1u);
}

TEST(PlanningViewRows, ClosedAndCloseOutButtons)
{
    Board b;
    // Row 2 is Cy, closed out by the fixture; pressing the button reopens the row at once.
    Button* closed = b.row(2)->button();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->text(), QStringLiteral("Closed ✓"));
    EXPECT_EQ(closed->toolTip(), QStringLiteral("Correcting an unsettled day is a plain edit"));
    QTest::mouseClick(closed, Qt::LeftButton);
    EXPECT_EQ(b.appends, 1);
    EXPECT_EQ(b.freshRaw(), (std::vector<std::string>{"2025-08-06/w3 day.row_reopened {}"}));

    // The reopened row now offers "Close out", which toggles the editor's worker.
    Button* closeOut = b.row(2)->button();
    ASSERT_TRUE(closeOut);
    EXPECT_EQ(closeOut->text(), QStringLiteral("Close out"));
    QTest::mouseClick(closeOut, Qt::LeftButton);
    EXPECT_EQ(b.view->closeOutWorkerId(), "w3");
    EXPECT_TRUE(style::hasVariant(closeOut, QStringLiteral("primary")));
    // One editor at a time: opening Ann's takes the place of Cy's, and his button loses its
    // primary look.
    QTest::mouseClick(b.row(0)->button(), Qt::LeftButton);
    EXPECT_EQ(b.view->closeOutWorkerId(), "w1");
    EXPECT_FALSE(style::hasVariant(closeOut, QStringLiteral("primary")));
    // A change of day closes the editor, since it belonged to the day shown before.
    QTest::mouseClick(b.view->previousWeekButton(), Qt::LeftButton);
    EXPECT_FALSE(b.view->closeOutWorkerId());
    // Days after today offer neither button on an open row.
    b.view->showDay("2025-08-07", false);
    EXPECT_EQ(b.row(0)->button(), nullptr);
    // The reopening was already taken by freshRaw, so this shows that opening, switching and
    // leaving the editor append nothing.
    EXPECT_TRUE(b.fresh().empty());
}

// The workers were added today: a day before has no rows and awaits
// nothing. The rows go and come back with the days, and the view, left on
// a day without rows, goes cleanly.
TEST(PlanningViewRows, ADayBeforeTheWorkersWereAddedHasNoRows)
{
    // With back set the rows are rebuilt on returning to today; without it the board is destroyed
    // while it shows no rows.
    for (const bool back : {true, false}) {
        Board b;
        ASSERT_EQ(b.view->day().rows.size(), 4u);
        b.view->showDay("2025-07-01", false);
        EXPECT_TRUE(b.view->day().rows.empty());
        EXPECT_EQ(b.view->statusChip()->text(), QStringLiteral("Planning ahead"));
        if (back) {
            b.view->showDay(test::today, false);
            EXPECT_EQ(b.view->day().rows.size(), 4u);
            EXPECT_EQ(b.view->rowWidget(2)->button()->text(), QStringLiteral("Closed ✓"));
        }
    }
    // A row that goes as its worker is deactivated goes as cleanly.
    Board b;
    b.store.emit({{"worker.archived", "w4", Json{{"archived", true}}}});
    EXPECT_EQ(b.view->day().rows.size(), 3u);
}

// A drop on a row's upper half puts the worker before that row, on the lower half before the next
// one. When the result would be the present order, or the worker is unknown, nothing is appended.
TEST(PlanningViewRows, WorkerDropMovesTheWorkerOnceBeforeTheRightRow)
{
    struct Case
    {
        const char* worker;
        int row;
        bool lower;
        std::vector<std::string> events;
        std::vector<std::string> order;
    };
    // Tracing the first: w1 on the lower half of row 2 goes before row 3, which is w4, giving w2,
    // w3, w1, w4. Below the last row there is no next worker, so beforeId is null and w2 goes to
    // the end.
    const Case cases[] = {
        {"w1", 2, true, {R"(w1 worker.moved {"beforeId":"w4"})"}, {"w2", "w3", "w1", "w4"}},
        {"w4", 0, false, {R"(w4 worker.moved {"beforeId":"w1"})"}, {"w4", "w1", "w2", "w3"}},
        {"w2", 3, true, {R"(w2 worker.moved {"beforeId":null})"}, {"w1", "w3", "w4", "w2"}},
        {"w2", 1, false, {}, {"w1", "w2", "w3", "w4"}}, // before itself
        {"w2", 0, true, {}, {"w1", "w2", "w3", "w4"}},  // before the next row: itself
        {"nobody", 0, false, {}, {"w1", "w2", "w3", "w4"}},
    };
    for (const Case& c : cases) {
        Board b;
        BoardRowWidget* row = b.row(c.row);
        // Four pixels from the top or bottom edge puts the point clearly in one half of the row.
        const QPointF at(40, c.lower ? row->height() - 4 : 4);
        auto* mime = workerMime(c.worker);
        // A drag move comes before the drop, as in a real drag, because it sets the mark that the
        // drop must clear. It is accepted even where the drop will change nothing.
        QDragMoveEvent over(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        row->dragMoveEvent(&over);
        EXPECT_TRUE(over.isAccepted());
        EXPECT_EQ(b.view->reorderMark(), (ReorderMark{c.row, c.lower}));
        EXPECT_EQ(row->decor().reorderBelow, c.lower);
        dropOn(row, mime, at);
        EXPECT_FALSE(b.view->reorderMark());
        // At most one, as the cases that leave the order alone append nothing.
        EXPECT_LE(b.appends, 1);
        EXPECT_EQ(b.freshRaw(), c.events) << c.worker << " on row " << c.row;
        EXPECT_EQ(b.store.state().workerOrder, c.order);
    }
}

TEST(PlanningViewRows, TaskDropPlansTheThirdUnderThePointer)
{
    struct Case
    {
        const char* node;
        int row;
        int third;
        const char* expected;
    };
    // Ann holds Pruning (t1) on thirds 0 and 1. Dropping t1 on third 2 extends x1 and keeps its
    // id, while another task gets an allocation of its own, even on a third already taken.
    const Case cases[] = {
        {"t1", 0, 2, "x1 planned w1 t1 [0,1,2]"}, // merges into the row's Pruning
        {"t2", 0, 2, "new1 planned w1 t2 [2]"},
        {"t2", 0, 0, "new1 planned w1 t2 [0]"}, // shares a third held by another task
    };
    for (const Case& c : cases) {
        Board b;
        dropOn(b.row(c.row), nodeMimeData(QString::fromLatin1(c.node)), b.cell(c.row, c.third), false);
        EXPECT_EQ(b.fresh(), std::vector<std::string>{c.expected});
        // The highlighted cell must go with the drop.
        EXPECT_FALSE(b.view->dropCell());
    }
    // Over a closed day nothing is taken.
    Board b;
    b.view->showDay("2025-07-01", false);
    // All four rows are closed, which makes the day no longer editable, and they give 2025-07-01
    // rows to drop on: it has none by itself, being before the workers were added.
    b.store.emit({{"day.row_closed", rowKey("2025-07-01", "w1")},
                  {"day.row_closed", rowKey("2025-07-01", "w2")},
                  {"day.row_closed", rowKey("2025-07-01", "w3")},
                  {"day.row_closed", rowKey("2025-07-01", "w4")}});
    // Takes the four closings out of the way, so the last check sees just what the drop appended.
    b.fresh();
    ASSERT_FALSE(b.view->day().editable);
    dropOn(b.row(0), nodeMimeData(QStringLiteral("t1")), b.cell(0, 0), false);
    EXPECT_TRUE(b.fresh().empty());
}

TEST(PlanningViewSelection, BlockPressSelectsTheBlockAndTheBarActs)
{
    Board b;
    // The click point comes from the painted layout: the first piece of Ann's row, hit in its
    // middle.
    const BoardRect piece = b.row(0)->geometry().track.pieceRect(b.row(0)->row().layout.pieces.at(0));
    QTest::mouseClick(b.row(0), Qt::LeftButton, {},
                      QPointF(piece.x + piece.w / 2, piece.y + piece.h / 2).toPoint());
    EXPECT_EQ(b.view->selection().selectedBlock, "x1");
    SelectionBarWidget* bar = b.view->selectionBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->bar().countText, "2 cells · 1 block");
    // The bar is one widget with its buttons as areas inside it, so clicks go to the bar at the
    // centre of a button's rectangle.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SelectionBarButton::Copy).center().toPoint());
    ASSERT_TRUE(b.view->clipboard());
    EXPECT_EQ(b.view->footer()->content().clipboard,
              QStringLiteral("· 1 block on the clipboard — select a cell and Ctrl+V, any day"));
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->buttonRect(SelectionBarButton::ClearCells).center().toPoint());
    EXPECT_EQ(b.fresh(), std::vector<std::string>{"x1 removed"});

    // Two rows by their labels and a clipboard: the bar offers only the paste.
    QTest::mouseClick(b.row(1), Qt::LeftButton, {}, QPoint(100, 10));
    // Shift adds Di's row to Ben's; Cy's, between them, is not in the selection.
    QTest::mouseClick(b.row(3), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 10));
    EXPECT_EQ(b.view->selection().selectedRows, (std::vector<std::string>{"w2", "w4"}));
    EXPECT_TRUE(b.row(3)->decor().rowSelected);
    EXPECT_EQ(bar->bar().countText, "");
    // A null rectangle means the button is not offered: whole rows give no cells to copy, just
    // targets for the paste.
    EXPECT_TRUE(bar->buttonRect(SelectionBarButton::Copy).isNull());
    EXPECT_EQ(bar->buttonText(SelectionBarButton::Paste), QStringLiteral("Paste 1 → 2 rows"));
    // Clear drops the selection and leaves the plan alone, unlike ClearCells above, which removed
    // the block.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SelectionBarButton::Clear).center().toPoint());
    EXPECT_TRUE(b.view->selection().selectedRows.empty());
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
} // namespace ht
