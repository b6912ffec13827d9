// Renders the close-out editor on the demo farm to PNG files for looking at
// it; runs only when HT_SCREENS_DIR names the folder to write to.

#include "calendar/calendar.h"
#include "kit/components.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/planning_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"
#include "support/screens.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(Screens, CloseOutEditor)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);
    view->showDay(todayKey(farm.clock), true);
    QApplication::processEvents();
    QTest::mouseClick(view->rowWidget(1)->button(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(view->closeOutEditor());
    const auto save = [&](const QString& name) { testing::saveScreen(window, dir, name); };
    save(QStringLiteral("close-out"));
    CloseOutEditor* editor = view->closeOutEditor();
    QTest::mouseClick(editor->kindButton(1), Qt::LeftButton);
    ActualBar* bar = editor->timeline()->actualBar();
    const double end = bar->geometry().dayEnd()->x;
    bar->pressAt(QPointF(end, 10));
    bar->activeGesture()->moveTo(end - 2.2 * bar->geometry().pixelsPerHour());
    save(QStringLiteral("close-out-partial"));
    bar->activeGesture()->release();
    // The smallest window: the list keeps to its viewport.
    window.resize(1100, 640);
    save(QStringLiteral("close-out-small"));
    // A whole-day absence, with its plan and with every line removed.
    QTest::mouseClick(editor->kindButton(3), Qt::LeftButton);
    save(QStringLiteral("close-out-sick-small"));
    window.resize(1440, 900);
    save(QStringLiteral("close-out-sick"));
    while (editor->ledgerCount() > 0) {
        QTest::mouseClick(editor->ledgerRow(0)->removeButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    save(QStringLiteral("close-out-sick-removed"));
    window.clearContent();
}

// The bottom row's close-out, opened with a cell selected: in view, above the selection bar.
TEST(Screens, CloseOutOfTheBottomRow)
{
    const QString dir = testing::screensDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "HT_SCREENS_DIR is not set";
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);
    view->showDay(todayKey(farm.clock), true);
    QApplication::processEvents();
    const BoardRect cell = view->rowWidget(0)->geometry().track.columnsRect(2, 2);
    QTest::mouseClick(view->rowWidget(0), Qt::LeftButton, {},
                      QPointF(cell.x + cell.w / 2, cell.y + 3).toPoint());
    QScrollBar* scroll = view->rowScroll()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    QTest::mouseClick(view->rowWidget(view->rowCount() - 1)->button(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(view->closeOutEditor());
    testing::saveScreen(window, dir, QStringLiteral("close-out-bottom"));
    window.clearContent();
}

} // namespace
} // namespace ht
