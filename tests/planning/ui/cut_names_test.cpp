// What the side tree and the board show where a name does not fit, and the
// tree's hover after the pointer stood still while the list scrolled.

#include "app/ui/app_root.h"
#include "app/ui/demo_farm_fixture.h"
#include "app/ui/main_window.h"
#include "app/ui/section_frame.h"
#include "areas/ui/area_tree_browser.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/side_panel.h"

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

class PlanningAtMinimumSize : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installStyle();
        root = window.buildContent(farm.store, farm.clock);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(1100, 640);
        QApplication::processEvents();
        view = qobject_cast<PlanningView*>(root->section());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        QToolTip::hideText();
        window.clearContent();
    }

    // The tooltip shown for a pause of the pointer at the point of the widget.
    static QString tooltipAt(QWidget* widget, const QPoint& at)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    testing::DemoFarm farm;
    MainWindow window;
    AppRoot* root = nullptr;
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

} // namespace
} // namespace ht
