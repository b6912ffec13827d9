#include "planning/ui/board_view_fixture.h"

#include "areas/ui/area_tree_browser.h"
#include "areas/ui/node_picker.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "planning/ui/side_panel.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/screens.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

namespace ht {
namespace {

using test::Board;
using test::dropOn;
using test::today;
using test::workerMime;
using Lines = std::vector<std::string>;

// Points of a row's first piece of an allocation, in the row's coordinates.
struct PiecePoints
{
    QPoint grip, left, right;
};

PiecePoints pieceOf(BoardRowWidget* row, const std::string& allocId)
{
    for (const BlockPiece& piece : row->row().layout.pieces) {
        if (piece.allocId != allocId)
            continue;
        const BoardRect r = row->geometry().track.pieceRect(piece);
        const int y = int(r.y + r.h / 2);
        return {QPoint(int(r.x + 15), y), QPoint(int(r.x + 3), y), QPoint(int(r.right() - 3), y)};
    }
    ADD_FAILURE() << "no piece of " << allocId;
    return {};
}

// What the screen shows of a widget: what was painted and flushed, not a
// fresh render of its current state.
QImage onScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

// A point of another row, in the coordinates of the row that holds the grab.
QPoint across(BoardRowWidget* from, BoardRowWidget* to, QPoint at)
{
    return from->mapFromGlobal(to->mapToGlobal(at));
}

Lines thirdsOf(const Store& store)
{
    Lines lines;
    for (const auto& [id, a] : store.state().allocations) {
        std::string line = id + " " + a.workerId + " [";
        for (int t : a.thirds)
            line += std::to_string(t);
        lines.push_back(line + "]");
    }
    return lines;
}

TEST(PlanningViewDrops, TaskDragHighlightsTheEmptyThirdAndOneUndoTakesTheDropBack)
{
    Board b;
    const Lines before = thirdsOf(b.store);
    BoardRowWidget* row = b.row(3);
    QMimeData* mime = nodeMimeData(QStringLiteral("t2"));
    QDragMoveEvent over(b.cell(3, 1), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    row->dragMoveEvent(&over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(b.view->dropCell(), (BoardCellRef{"w4", 1}));
    EXPECT_EQ(row->decor().dropThird, 1);
    // Leaving the track clears the target.
    QDragMoveEvent outside(QPoint(40, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    row->dragMoveEvent(&outside);
    EXPECT_FALSE(b.view->dropCell());
    dropOn(row, mime, b.cell(3, 1), false);
    EXPECT_EQ(b.fresh(), Lines{"new1 planned w4 t2 [1]"});
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Undo block (Ctrl+Z)"));
    b.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(thirdsOf(b.store), before);

    // A worker dragged over a track is a reorder, never a task drop.
    QMimeData* worker = workerMime("w1");
    QDragMoveEvent workerOver(b.cell(3, 1), Qt::MoveAction, worker, Qt::LeftButton, Qt::NoModifier);
    row->dragMoveEvent(&workerOver);
    EXPECT_FALSE(b.view->dropCell());
    EXPECT_TRUE(b.view->reorderMark());
    delete worker;
}

TEST(PlanningViewDrops, AFullDayAbsenceTakesNoDrop)
{
    Board b;
    b.log.append({{"attendance.marked", rowKey(today, "w4"), Json{{"kind", "sick"}}}});
    b.fresh();
    ASSERT_TRUE(b.view->day().rows[3].absent);
    dropOn(b.row(3), nodeMimeData(QStringLiteral("t1")), QPointF(400, 20), false);
    EXPECT_TRUE(b.fresh().empty());
    EXPECT_FALSE(b.view->dropCell());
}

// A task dragged from the side tree or the carried-forward list the way a
// hand does it: down the side panel to the row's height, then straight
// right, into the row over its label column and along it onto the track.
TEST(PlanningViewDrops, NodeDragEnteringOverTheLabelColumnLandsWhereItIsReleased)
{
    constexpr int backOverLabel = -1;
    constexpr int onTotal = 3;
    struct Case
    {
        const char* what;
        bool carried; // from the carried-forward list, else from the tree
        int row;
        int end; // the third released on, or backOverLabel, onTotal
        Lines planned;
    };
    const Case cases[] = {
        {"tree, empty third", false, 3, 1, {"new1 planned w4 t2 [1]"}},
        {"tree, over a block", false, 0, 1, {"new1 planned w1 t2 [1]"}},
        {"tree, last third, joining its own", false, 1, 2, {"x2 planned w2 t2 [0,2]"}},
        {"tree, back over the label", false, 3, backOverLabel, {}},
        {"tree, on to the total", false, 3, onTotal, {}},
        {"carried, empty third", true, 3, 0, {"new1 planned w4 t1 [0]"}},
        {"carried, back over the label", true, 1, backOverLabel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board b;
        // Ben's Pruning of Tuesday, carried forward into this Wednesday.
        b.log.append({{"alloc.planned", "c1",
                       Json{{"date", "2025-08-05"}, {"workerId", "w2"}, {"nodeId", "t1"}, {"thirds", {0}}}},
                      {"alloc.disposition", "c1", Json{{"disposition", "carry"}}}});
        b.fresh();

        QWidget* source = nullptr;
        QPoint press;
        if (c.carried) {
            CarriedForwardList* list = b.view->carriedList();
            ASSERT_TRUE(list->isVisible());
            ASSERT_EQ(list->entries().size(), 1u);
            source = list;
            press = list->rowRect(0).center().toPoint();
        } else {
            AreaTreeBrowser* tree = b.view->tree();
            const int index = tree->rowOf("t2");
            ASSERT_GE(index, 0);
            source = tree;
            press = tree->rowGeometry(index).name.center().toPoint();
        }
        const QPoint start = press + QPoint(12, 0);

        BoardRowWidget* row = b.row(c.row);
        const int rowY = row->height() / 2;
        QWidget* side = b.view->frame()->sidebar();
        const QPoint sideEdge(side->mapToGlobal(QPoint(side->width() - 3, 0)).x(),
                              row->mapToGlobal(QPoint(0, rowY)).y());
        const auto third = [&](int t) {
            const BoardRect r = row->geometry().track.columnsRect(t, t);
            return row->mapToGlobal(QPoint(int(r.x + r.w / 2), rowY));
        };
        std::vector<QPoint> waypoints{source->mapToGlobal(start), sideEdge};
        if (c.end == backOverLabel)
            waypoints.insert(waypoints.end(), {third(1), row->mapToGlobal(QPoint(120, rowY))});
        else if (c.end == onTotal)
            waypoints.insert(waypoints.end(), {third(2), row->mapToGlobal(QPoint(row->width() - 30, rowY))});
        else
            waypoints.push_back(third(c.end));
        ASSERT_EQ(QApplication::widgetAt(row->mapToGlobal(QPoint(20, rowY))), row)
            << "the row's label column is the first thing right of the side panel";

        bool started = false;
        Qt::DropAction dropped = Qt::IgnoreAction;
        const auto run = [&](QDrag* drag, Qt::DropActions actions) {
            started = true;
            dropped = test::playDrag(drag, actions, test::pointerPath(waypoints));
        };
        if (c.carried)
            b.view->carriedList()->setDragRunner(run);
        else
            b.view->tree()->setDragRunner(run);
        QTest::mousePress(source, Qt::LeftButton, {}, press);
        QTest::mouseMove(source, start);
        QTest::mouseRelease(source, Qt::LeftButton, {}, start);
        ASSERT_TRUE(started);

        EXPECT_EQ(b.fresh(), c.planned);
        EXPECT_EQ(dropped, c.planned.empty() ? Qt::IgnoreAction : Qt::CopyAction);
        EXPECT_FALSE(b.view->dropCell());
        EXPECT_FALSE(row->decor().dropThird);
    }
}

// The same path through the platform's own drag loop, which only a display
// platform runs: HT_TEST_PLATFORM=xcb under a virtual display. Pointer moves
// go through the window system from a timer while the drag's loop runs.
TEST(PlanningViewDrops, TreeDragThroughThePlatformsDragLoopEntersOverTheLabel)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen platform runs no drag loop";
    Board b;
    AreaTreeBrowser* tree = b.view->tree();
    const int index = tree->rowOf("t2");
    ASSERT_GE(index, 0);
    const QPoint press = tree->rowGeometry(index).name.center().toPoint();
    BoardRowWidget* row = b.row(3);
    const int rowY = row->height() / 2;
    QWidget* side = b.view->frame()->sidebar();
    const QPoint sideEdge(side->mapToGlobal(QPoint(side->width() - 3, 0)).x(),
                          row->mapToGlobal(QPoint(0, rowY)).y());
    const BoardRect third = row->geometry().track.columnsRect(1, 1);
    const std::vector<QPoint> path =
        test::pointerPath({tree->mapToGlobal(press + QPoint(12, 0)), sideEdge,
                           row->mapToGlobal(QPoint(int(third.x + third.w / 2), rowY))});
    QWindow* window = b.provider->windowHandle();
    std::size_t step = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (step < path.size()) {
            QTest::mouseMove(window, window->mapFromGlobal(path[step++]));
            return;
        }
        timer.stop();
        QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(path.back()));
    });
    QTest::mousePress(window, Qt::LeftButton, {}, window->mapFromGlobal(tree->mapToGlobal(press)));
    timer.start();
    // Starts the drag; its loop runs until the timer releases the button.
    QTest::mouseMove(window, window->mapFromGlobal(tree->mapToGlobal(press + QPoint(12, 0))));
    QTest::qWait(200);
    EXPECT_EQ(step, path.size());
    EXPECT_EQ(b.fresh(), Lines{"new1 planned w4 t2 [1]"});
}

TEST(PlanningViewMove, GripDragToAnotherRowMovesTheAllocationOnceAndUndoTakesItBack)
{
    Board b;
    BoardRowWidget* from = b.row(0);
    const PiecePoints x1 = pieceOf(from, "x1");
    QTest::mousePress(from, Qt::LeftButton, {}, x1.grip);
    EXPECT_EQ(b.view->moveGesture().state(), BlockMoveGesture::State::Pressed);
    EXPECT_FALSE(b.view->selection().selectedBlock); // the grip selects nothing

    const QPoint target = across(from, b.row(3), b.cell(3, 2));
    QTest::mouseMove(from, target);
    const BlockMoveGesture& move = b.view->moveGesture();
    ASSERT_EQ(move.state(), BlockMoveGesture::State::Dragging);
    EXPECT_EQ(move.drag().target, (BoardCellRef{"w4", 2}));
    EXPECT_EQ(move.drag().dy, target.y() - x1.grip.y());
    EXPECT_EQ(b.row(3)->decor().dropThird, 2);  // the target third is lit
    EXPECT_EQ(from->decor().liftedAlloc, "x1"); // drawn off its row …
    EXPECT_FALSE(move.previewRect().isNull());  // … and above everything
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(b.appends, 0);

    const BoardRect third1 = b.row(3)->geometry().track.columnsRect(1, 1);
    const QRect empty = QRectF(third1.x, third1.y, third1.w, third1.h).toRect();
    QApplication::processEvents();
    const QImage before = onScreen(b.row(3)).copy(empty);
    QTest::mouseRelease(from, Qt::LeftButton, {}, target);
    EXPECT_EQ(b.fresh(), Lines{"x1 planned w4 t1 [1,2]"}); // two thirds pulled left to end at 2
    EXPECT_EQ(move.state(), BlockMoveGesture::State::Idle);
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(move.gliding()); // it lands far from where it was let go
    EXPECT_EQ(b.row(3)->decor().liftedAlloc, "x1");
    // The glide runs on the animation clock; played to its end here rather
    // than waited for, so a loaded machine cannot cut it short.
    QVariantAnimation* glide = move.findChild<QVariantAnimation*>();
    ASSERT_TRUE(glide);
    glide->setCurrentTime(glide->duration());
    EXPECT_FALSE(move.gliding());
    EXPECT_EQ(b.row(3)->decor().liftedAlloc, "");
    EXPECT_FALSE(b.row(3)->decor().dropThird);
    // The screen shows the landed block in the third that was empty.
    QApplication::processEvents();
    EXPECT_NE(onScreen(b.row(3)).copy(empty), before);

    b.key(Qt::Key_Z, Qt::ControlModifier);
    const Allocation* back = b.store.state().allocations.find("x1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->workerId, "w1");
    EXPECT_EQ(back->thirds, (std::vector<int>{0, 1}));
}

TEST(PlanningViewMove, ReleasedOutsideEveryTrackOrWithoutMovingNothingChanges)
{
    Board b;
    BoardRowWidget* from = b.row(1);
    const PiecePoints x2 = pieceOf(from, "x2");
    // Over the label column of another row: no target.
    QTest::mousePress(from, Qt::LeftButton, {}, x2.grip);
    const QPoint label = across(from, b.row(3), QPoint(60, 20));
    QTest::mouseMove(from, label);
    EXPECT_FALSE(b.view->moveGesture().drag().target);
    QTest::mouseRelease(from, Qt::LeftButton, {}, label);
    // A click on the grip alone.
    QTest::mouseClick(from, Qt::LeftButton, {}, x2.grip);
    EXPECT_TRUE(b.fresh().empty());
    EXPECT_EQ(from->decor().liftedAlloc, "");
    EXPECT_TRUE(b.view->moveGesture().previewRect().isNull());
}

TEST(PlanningViewMove, UndoMidDragEndsTheDragWithoutEvents)
{
    Board b;
    dropOn(b.row(3), nodeMimeData(QStringLiteral("t2")), b.cell(3, 0), false);
    ASSERT_EQ(b.fresh().size(), 1u);
    const std::string id = b.row(3)->row().layout.pieces.at(0).allocId;
    QTest::mousePress(b.row(3), Qt::LeftButton, {}, pieceOf(b.row(3), id).grip);
    const QPoint target = across(b.row(3), b.row(0), b.cell(0, 2));
    QTest::mouseMove(b.row(3), target);
    ASSERT_EQ(b.view->moveGesture().state(), BlockMoveGesture::State::Dragging);
    b.key(Qt::Key_Z, Qt::ControlModifier); // takes the dropped allocation back
    EXPECT_EQ(b.view->moveGesture().state(), BlockMoveGesture::State::Idle);
    EXPECT_FALSE(b.row(0)->decor().dropThird);
    b.fresh();
    QTest::mouseMove(b.row(3), target);
    QTest::mouseRelease(b.row(3), Qt::LeftButton, {}, target);
    EXPECT_TRUE(b.fresh().empty());
    EXPECT_FALSE(b.store.state().allocations.contains(id));
}

TEST(PlanningViewResize, RightEdgeDragPreviewsTheRowAndReleasesOneBatch)
{
    Board b;
    // w2 also holds Pruning on third 2 without an actual: growing over it removes it.
    b.log.append({{"alloc.planned", "y2",
                   Json{{"date", today}, {"workerId", "w2"}, {"nodeId", "t1"}, {"thirds", {2}}}}});
    b.fresh();
    BoardRowWidget* row = b.row(1);
    ASSERT_EQ(row->row().totalText, "5.75 h");
    const PiecePoints x2 = pieceOf(row, "x2");
    QTest::mousePress(row, Qt::LeftButton, {}, x2.right);
    EXPECT_EQ(b.view->resizeGesture().state(), BlockResizeGesture::State::Pressed);
    EXPECT_FALSE(b.view->selection().selectedBlock);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeHorCursor);

    QTest::mouseMove(row, b.cell(1, 1));
    EXPECT_EQ(b.view->resizeGesture().drag()->hover, 1);
    EXPECT_EQ(row->row().layout.pieces.size(), 2u); // x2 on 0–1, y2 still on 2
    EXPECT_EQ(row->row().totalText, "8 h");
    // Beyond the track, past the total column: the last third.
    QTest::mouseMove(row, QPoint(row->width() - 5, 20));
    EXPECT_EQ(b.view->resizeGesture().drag()->hover, 2);
    ASSERT_EQ(row->row().layout.pieces.size(), 1u);
    EXPECT_EQ(row->row().layout.pieces[0].span, 3);
    EXPECT_TRUE(row->row().emptyCells.empty());
    EXPECT_EQ(row->row().totalText, "8 h");
    EXPECT_EQ(b.appends, 0);
    // Other rows are left alone.
    EXPECT_EQ(b.row(0)->row(), b.view->day().rows[0]);

    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(row->width() - 5, 20));
    EXPECT_EQ(b.appends, 1);
    EXPECT_EQ(b.fresh(), (Lines{"x2 planned w2 t2 [0,1,2]", "y2 removed"}));
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Undo block (Ctrl+Z)"));

    b.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(b.store.state().allocations.find("x2")->thirds, std::vector<int>{0});
    ASSERT_TRUE(b.store.state().allocations.contains("y2"));
    EXPECT_EQ(b.store.state().allocations.find("y2")->thirds, std::vector<int>{2});
    EXPECT_EQ(b.row(1)->row(), b.view->day().rows[1]);
}

TEST(PlanningViewResize, LeftEdgeShrinkAndUndoMidDrag)
{
    Board b;
    BoardRowWidget* row = b.row(0);
    // Pruning on 0–1 shrunk by its left edge to third 1.
    QTest::mousePress(row, Qt::LeftButton, {}, pieceOf(row, "x1").left);
    QTest::mouseMove(row, b.cell(0, 1));
    QTest::mouseRelease(row, Qt::LeftButton, {}, b.cell(0, 1));
    EXPECT_EQ(b.fresh(), Lines{"x1 planned w1 t1 [1]"});

    // Grow it again and undo the shrink while the button is held: the
    // allocation is still there, so the preview follows the new state.
    QTest::mousePress(row, Qt::LeftButton, {}, pieceOf(row, "x1").right);
    QTest::mouseMove(row, b.cell(0, 2));
    b.key(Qt::Key_Z, Qt::ControlModifier);
    b.fresh();
    EXPECT_EQ(b.view->resizeGesture().state(), BlockResizeGesture::State::Dragging);

    // Remove the allocation under the drag: it ends with nothing emitted.
    b.log.append({{"alloc.removed", "x1"}});
    EXPECT_EQ(b.view->resizeGesture().state(), BlockResizeGesture::State::Idle);
    EXPECT_EQ(row->row(), b.view->day().rows[0]);
    b.fresh();
    QTest::mouseRelease(row, Qt::LeftButton, {}, b.cell(0, 2));
    EXPECT_TRUE(b.fresh().empty());
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(PlanningViewPicker, PlusOpensThePickerOnItsThirdAndAPickPlansIt)
{
    Board b;
    BoardRowWidget* row = b.row(3);
    const QRectF plus = row->geometry().plusButtons.at(1);
    QTest::mouseClick(row, Qt::LeftButton, {}, plus.center().toPoint());
    EXPECT_EQ(b.view->composerCell(), (BoardCellRef{"w4", 1}));
    NodePicker* picker = b.view->picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->textField()->placeholderText(), QStringLiteral("Tea → lunch — task…"));
    EXPECT_TRUE(picker->textField()->hasFocus());
    // Below the third it was opened on.
    const QPoint cellTop =
        row->mapTo(picker->parentWidget(), row->geometry().plusButtons.at(1).toRect().topLeft());
    EXPECT_GT(picker->y(), cellTop.y());

    QTest::keyClicks(picker->textField(), QStringLiteral("weed"));
    ASSERT_EQ(picker->model().view().options.size(), 1u);
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    EXPECT_EQ(b.fresh(), Lines{"new1 planned w4 t2 [1]"});
    EXPECT_FALSE(b.view->composerCell());
    EXPECT_FALSE(b.view->picker());
}

TEST(PlanningViewPicker, EscapeOrAPressOutsideClosesThePickerAndThePressActs)
{
    Board b;
    BoardRowWidget* row = b.row(3);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->geometry().plusButtons.at(0).center().toPoint());
    ASSERT_TRUE(b.view->picker());
    // A press on another third's "+" closes this picker and opens one there.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->geometry().plusButtons.at(2).center().toPoint());
    EXPECT_EQ(b.view->composerCell(), (BoardCellRef{"w4", 2}));
    ASSERT_TRUE(b.view->picker());
    EXPECT_EQ(b.view->picker()->textField()->placeholderText(), QStringLiteral("Lunch → end — task…"));
    QTest::keyClick(b.view->picker()->textField(), Qt::Key_Escape);
    EXPECT_FALSE(b.view->composerCell());
    EXPECT_FALSE(b.view->picker());
    EXPECT_TRUE(b.fresh().empty());
}

TEST(PlanningViewPicker, CreatingATaskIsItsOwnBatchWithoutAnUndoStep)
{
    Board b;
    BoardRowWidget* row = b.row(3);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->geometry().plusButtons.at(0).center().toPoint());
    NodePicker* picker = b.view->picker();
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->textField(), QStringLiteral("Orchard/Row 9/Stake vines"));
    EXPECT_EQ(picker->createText(), QStringLiteral("Create task “Stake vines” in Orchard – Row 9"));
    EXPECT_FALSE(picker->parentBox()->isVisible()); // the path names the parent
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      picker->rowRect(picker->model().view().rowCount() - 1).center().toPoint());
    const std::vector<std::string> events = b.freshRaw();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[0].find("area.added"), std::string::npos);
    EXPECT_NE(events[1].find("task.added"), std::string::npos);
    EXPECT_NE(events[2].find("alloc.planned"), std::string::npos);
    EXPECT_FALSE(b.view->picker());
    // Undo takes back the plan and leaves the new task.
    b.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(b.view->day().rows[3].allocations.empty());
    EXPECT_EQ(b.view->undoButton()->toolTip(), QStringLiteral("Nothing to undo"));
    bool found = false;
    for (const auto& [id, node] : b.store.state().nodes)
        found = found || node.name == "Stake vines";
    EXPECT_TRUE(found);
}

// Renders the board's gestures to PNG files for looking at them; runs only
// when HT_SCREENS_DIR names the folder to write to.
TEST(Screens, BoardGestures)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);
    view->showDay(addDays(todayKey(farm.clock), 1), true);
    const auto save = [&](const char* name) { testing::saveScreen(window, dir, QString::fromLatin1(name)); };
    // The picker on the first empty third of the board.
    BoardRowWidget* row = nullptr;
    int cell = -1;
    for (int i = 0; i < view->rowCount() && cell < 0; ++i) {
        const auto& plus = view->rowWidget(i)->geometry().plusButtons;
        for (std::size_t c = 0; c < plus.size() && cell < 0; ++c)
            if (!plus[c].isNull()) {
                row = view->rowWidget(i);
                cell = int(c);
            }
    }
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {},
                      row->geometry().plusButtons[std::size_t(cell)].center().toPoint());
    ASSERT_TRUE(view->picker());
    QTest::keyClicks(view->picker()->textField(), QStringLiteral("orch/b"));
    save("picker-scope");
    view->picker()->textField()->clear();
    QTest::keyClicks(view->picker()->textField(), QStringLiteral("Stake vines"));
    save("picker-create");
    QTest::keyClick(view->picker()->textField(), Qt::Key_Escape);

    // A block lifted by its grip over another row, and a block grown by its edge.
    view->showDay(todayKey(farm.clock), true);
    BoardRowWidget* from = nullptr;
    for (int i = 0; i < view->rowCount() && !from; ++i)
        if (!view->rowWidget(i)->row().layout.pieces.empty())
            from = view->rowWidget(i);
    ASSERT_TRUE(from);
    const PiecePoints points = pieceOf(from, from->row().layout.pieces[0].allocId);
    BoardRowWidget* to = view->rowWidget(view->rowCount() - 1);
    const BoardRect target = to->geometry().track.columnsRect(1, 1);
    const QPoint over = across(from, to, QPoint(int(target.x + 20), int(target.y + 6)));
    QTest::mousePress(from, Qt::LeftButton, {}, points.grip);
    QTest::mouseMove(from, over);
    save("board-move");
    QTest::mouseMove(from, QPoint(20, 10));
    QTest::mouseRelease(from, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mousePress(from, Qt::LeftButton, {}, points.right);
    const BoardRect last = from->geometry().track.columnsRect(2, 2);
    QTest::mouseMove(from, QPoint(int(last.x + last.w / 2), int(last.y + 4)));
    save("board-resize");
    window.clearContent();
}

} // namespace
} // namespace ht
