// What the side tree and the board show where a name does not fit, and the
// hover of the tree and the board's rows after the pointer stood still while
// the list scrolled.

#include "areas/area_tree.h"
#include "areas/ui/area_tree_browser.h"
#include "calendar/calendar.h"
#include "kit/components.h"
#include "kit/section_frame.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/side_panel.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"

#include <QCursor>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace ht {
namespace {

class PlanningAtMinimumSize : public ::testing::Test, protected testing::DemoWindow
{
protected:
    PlanningAtMinimumSize() : DemoWindow({1100, 640}) {}
    void SetUp() override
    {
        view = qobject_cast<PlanningView*>(root->section());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override { QToolTip::hideText(); }

    // The tooltip shown for a pause of the pointer at the point of the widget.
    static QString tooltipAt(QWidget* widget, const QPoint& at)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    PlanningView* view = nullptr;
};

TEST_F(PlanningAtMinimumSize, NamesCutShortHaveTooltips)
{
    const std::string longName = "Irrigation check of every greenhouse line before the summer heat";
    const std::string task = farm.idOf("Irrigation check");
    const std::string worker = farm.state().workerOrder.front();
    const std::string longWorker = "Bongani Sithole-Mahlangu van der Westhuizen";
    farm.store.emit({{"task.renamed", task, Json{{"name", longName}}},
                     {"worker.renamed", worker, Json{{"name", longWorker}}}});
    QApplication::processEvents();

    // Names that fit get none (asked first: a shown tooltip lingers a moment).
    AreaTreeBrowser* tree = view->tree();
    const int whole = tree->rowOf(farm.idOf("Pruning"));
    EXPECT_EQ(tooltipAt(tree, tree->rowGeometry(whole).name.center().toPoint()), QString());
    BoardRowWidget* fits = view->rowWidget(1);
    EXPECT_EQ(tooltipAt(fits, fits->geometry().name.center().toPoint()), QString());

    const int cut = tree->rowOf(task);
    ASSERT_GE(cut, 0);
    EXPECT_EQ(tooltipAt(tree, tree->rowGeometry(cut).name.center().toPoint()),
              QString::fromStdString(longName));
    BoardRowWidget* row = view->rowWidget(0);
    EXPECT_EQ(tooltipAt(row, row->geometry().name.center().toPoint()), QString::fromStdString(longWorker));
}

TEST_F(PlanningAtMinimumSize, WheelScrollingTheTreeMovesItsHover)
{
    AreaTreeBrowser* tree = view->tree();
    QScrollBar* scroll = view->frame()->sidebar()->scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 60) << "the tree must scroll at this size";
    const int first = 3;
    const QPoint at = tree->rowGeometry(first).name.center().toPoint();
    QCursor::setPos(tree->mapToGlobal(at));
    QTest::mouseMove(tree, at);
    ASSERT_EQ(tree->hoverRow(), first);

    QWheelEvent wheel(QPointF(at), QPointF(tree->mapToGlobal(at)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The tree sees the wheel first and passes it on to the scroll area (a
    // wheel event sent from a test does not travel up by itself).
    QApplication::sendEvent(tree, &wheel);
    QWidget* viewport = view->frame()->sidebar()->scrollArea()->viewport();
    const QPoint inViewport = tree->mapTo(viewport, at);
    QWheelEvent passedOn(QPointF(inViewport), QPointF(viewport->mapToGlobal(inViewport)), QPoint(),
                         QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &passedOn);
    QApplication::processEvents();
    ASSERT_GT(scroll->value(), 0) << "the wheel did not scroll the tree";
    const int under = tree->rowAt(tree->mapFromGlobal(QCursor::pos()));
    EXPECT_NE(under, first);
    EXPECT_EQ(tree->hoverRow(), under) << "the row that was under the pointer stays shaded";
}

TEST_F(PlanningAtMinimumSize, WithTheCloseOutOpenTheListFitsItsViewport)
{
    int index = 0;
    while (view->day().rows[std::size_t(index)].button != RowButton::CloseOut)
        ++index;
    QTest::mouseClick(view->rowWidget(index)->button(), Qt::LeftButton);
    QApplication::processEvents();
    CloseOutEditor* editor = view->closeOutEditor();
    ASSERT_TRUE(editor);
    QWidget* viewport = view->rowScroll()->viewport();
    ASSERT_TRUE(view->rowScroll()->verticalScrollBar()->isVisible());
    EXPECT_LE(view->rowScroll()->widget()->width(), viewport->width());
    // Every row's total and button, and the editor's own right end, in sight.
    const auto inSight = [&](QWidget* widget, const QRectF& part) {
        const QRect r(widget->mapTo(viewport, part.topLeft().toPoint()), part.size().toSize());
        return r.left() >= 0 && r.right() < viewport->width();
    };
    for (int r = 0; r < view->rowCount(); ++r) {
        BoardRowWidget* row = view->rowWidget(r);
        EXPECT_TRUE(inSight(row, row->geometry().totalText)) << "total of row " << r;
        if (row->button()) {
            EXPECT_TRUE(inSight(row->button(), QRectF(row->button()->rect()))) << "button of row " << r;
        }
    }
    EXPECT_TRUE(inSight(editor->closeButton(), QRectF(editor->closeButton()->rect())));
    EXPECT_TRUE(inSight(editor->closeOutButton(), QRectF(editor->closeOutButton()->rect())));
    for (int i = 0; i < editor->ledgerCount(); ++i)
        EXPECT_TRUE(inSight(editor->ledgerRow(i)->removeButton(),
                            QRectF(editor->ledgerRow(i)->removeButton()->rect())));
}

TEST_F(PlanningAtMinimumSize, EveryBlockTellsItsPathAndHours)
{
    // The first open row's day is cut to 5 h: its last third is a sliver of
    // a quarter hour, and Pruning planned on it has room for its grip alone.
    int index = 0;
    while (view->day().rows[std::size_t(index)].button != RowButton::CloseOut)
        ++index;
    const std::string worker = view->day().rows[std::size_t(index)].workerId;
    farm.store.emit({{"worker.day_hours", worker, Json{{"hours", 5.0}}}});
    farm.store.emit({{"alloc.planned", "alc-sliver",
                      Json{{"date", view->shownDate()},
                           {"workerId", worker},
                           {"nodeId", farm.idOf("Pruning")},
                           {"thirds", {2}}}}});
    QApplication::processEvents();

    // Below this width a block cannot show a few letters of its name.
    const double nameRoom = blockGripWidth + board::blockPad + board::minNameWidth;
    int narrow = 0;
    int wide = 0;
    for (int r = 0; r < view->rowCount(); ++r) {
        BoardRowWidget* row = view->rowWidget(r);
        for (const BlockView& block : row->row().blocks) {
            const BoardRect b = row->geometry().track.pieceRect(block.piece);
            const Allocation* allocation = farm.state().allocations.find(block.piece.allocId);
            ASSERT_TRUE(allocation);
            const QString what = QString::fromStdString(pathLabel(farm.state(), allocation->nodeId)) +
                                 QStringLiteral(" · ") + QString::fromStdString(block.hoursText);
            const int y = int(b.y + b.h / 2);
            const QPoint edge(int(b.x + 3), y);
            const QPoint grip(int(b.x + 15), y);
            const QPoint middle(int(b.x + b.w / 2), y);
            SCOPED_TRACE(what.toStdString() + " on row " + std::to_string(r));
            EXPECT_EQ(tooltipAt(row, middle), what);
            if (b.w < nameRoom) {
                // Too narrow for its name: the whole block tells what it is.
                ++narrow;
                EXPECT_EQ(tooltipAt(row, grip), what);
                EXPECT_EQ(tooltipAt(row, edge), what);
            } else if (b.w > nameRoom + 40) {
                ++wide;
                EXPECT_EQ(tooltipAt(row, grip), QStringLiteral("Drag to move"));
                EXPECT_EQ(tooltipAt(row, edge), QStringLiteral("Drag to grow or shrink by thirds"));
            }
        }
    }
    EXPECT_GE(narrow, 1);
    EXPECT_GE(wide, 1);
}

TEST_F(PlanningAtMinimumSize, TheReorderGripShowsOnlyOnTheRowUnderThePointer)
{
    BoardRowWidget* first = view->rowWidget(0);
    BoardRowWidget* second = view->rowWidget(1);
    const auto label = [](BoardRowWidget* row) { return QPoint(120, row->height() / 2); };
    const auto gripsShown = [this] {
        std::vector<int> rows;
        for (int r = 0; r < view->rowCount(); ++r)
            if (view->rowWidget(r)->showsReorderGrip())
                rows.push_back(r);
        return rows;
    };
    QCursor::setPos(first->mapToGlobal(label(first)));
    QApplication::processEvents();
    ASSERT_EQ(gripsShown(), std::vector<int>{0});

    // A selection dragged on into the next row: the press keeps the moves on
    // the first row, which the pointer has left.
    const BoardRect third = first->geometry().track.columnsRect(1, 1);
    const QPoint press(int(third.x + third.w / 2), int(third.y + 4));
    QTest::mousePress(first, Qt::LeftButton, {}, press);
    const QPoint below = first->mapFromGlobal(second->mapToGlobal(label(second)));
    QTest::mouseMove(first, below);
    EXPECT_TRUE(gripsShown().empty());
    QTest::mouseRelease(first, Qt::LeftButton, {}, below);

    // The wheel scrolls the rows under a still pointer: the grip goes with it.
    QScrollArea* scroll = view->rowScroll();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 100) << "the board must scroll at this size";
    BoardRowWidget* row = view->rowWidget(2);
    QCursor::setPos(row->mapToGlobal(label(row)));
    QApplication::processEvents();
    ASSERT_EQ(gripsShown(), std::vector<int>{2});
    QWidget* viewport = scroll->viewport();
    const QPoint at = viewport->mapFromGlobal(QCursor::pos());
    QWheelEvent wheel(QPointF(at), QPointF(QCursor::pos()), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << "the wheel did not scroll the board";
    int under = -1;
    for (int r = 0; r < view->rowCount(); ++r)
        if (QApplication::widgetAt(QCursor::pos()) == view->rowWidget(r))
            under = r;
    ASSERT_NE(under, -1);
    ASSERT_NE(under, 2);
    EXPECT_EQ(gripsShown(), std::vector<int>{under});
}

} // namespace
} // namespace ht
