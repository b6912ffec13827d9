// The window at its minimum size: nothing of the top bar or the footer's
// toast may be squeezed away.

#include "kit/section_frame.h"
#include "kit/style.h"
#include "planning/ui/planning_view.h"
#include "planning/ui/week_strip.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(SmallWindow, TopBarAndToastKeepTheirSizeAt1100x640)
{
    testing::DemoWindow demo;
    auto& [farm, window, root] = demo;
    window.resize(1100, 640);
    QApplication::processEvents();
    ASSERT_EQ(window.size(), QSize(1100, 640));

    // The same top bar in every section, never squashed.
    for (const char* section : {"planning", "areas", "report", "workers", "planning"}) {
        root->navigate(QString::fromLatin1(section));
        QApplication::processEvents();
        auto* frame = root->section()->findChild<SectionFrame*>();
        ASSERT_NE(frame, nullptr) << section;
        EXPECT_EQ(frame->topbar()->height(), topbarHeight) << section;
    }
    auto* view = qobject_cast<PlanningView*>(root->section());
    ASSERT_NE(view, nullptr);
    // The week strip's cells and the dots below them are whole.
    EXPECT_GE(view->weekStrip()->height(), view->weekStrip()->sizeHint().height());
    const QRect strip(view->weekStrip()->mapTo(view->frame()->topbar(), QPoint(0, 0)),
                      view->weekStrip()->size());
    EXPECT_TRUE(view->frame()->topbar()->rect().contains(strip));

    // Cells across three rows on the clipboard, then a toast: both want the footer.
    BoardRowWidget* first = view->rowWidget(0);
    BoardRowWidget* third = view->rowWidget(2);
    const auto centre = [](BoardRowWidget* row, int t) {
        const BoardRect c = row->geometry().track.columnsRect(t, t);
        return QPointF(c.x + c.w / 2, c.y + 4).toPoint();
    };
    QTest::mousePress(first, Qt::LeftButton, {}, centre(first, 1));
    const QPoint to = first->mapFromGlobal(third->mapToGlobal(centre(third, 1)));
    QTest::mouseMove(first, to);
    QTest::mouseRelease(first, Qt::LeftButton, {}, to);
    view->copySelection();
    ASSERT_TRUE(view->clipboard());
    view->clearSelection();
    view->undo(false);
    ASSERT_FALSE(view->toast().isEmpty());
    QApplication::processEvents();

    BoardFooterWidget* footer = view->footer();
    ASSERT_FALSE(footer->content().clipboard.isEmpty());
    const BoardFooterWidget::Layout layout = footer->layoutFor(footer->width());
    const qreal toastText = style::textWidth(view->toast(), style::TextStyle{11, 700});
    EXPECT_GE(layout.toast.width(), toastText + 20)
        << "the toast is cut to " << layout.toast.width() << " px";
    EXPECT_LE(layout.toast.right(), footer->width());
    EXPECT_FALSE(layout.hint.isEmpty());
    EXPECT_LE(layout.toast.right(), layout.hint.left());
    EXPECT_LE(layout.clipboard.right(), layout.toast.left());
    // The toast goes first where the figures meet it; they stay whole here.
    EXPECT_GE(layout.planned.width(),
              style::textWidth(footer->content().planned, style::TextStyle{11, 500}) - 0.5);

    window.clearContent();
}

} // namespace
} // namespace ht
