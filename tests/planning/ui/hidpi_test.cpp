// The board's rows paint from a cached image; at a device pixel ratio of 2 the
// cache must be made at 2x, or rows are stretched from 1x and blur.

#include "planning/ui/board_row_widget.h"
#include "planning/ui/planning_view.h"
#include "shell/ui/app_root.h"
#include "shell/ui/main_window.h"
#include "support/demo_farm_fixture.h"
#include "support/demo_window_fixture.h"

#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

class BoardRowScale : public ::testing::TestWithParam<qreal>, protected testing::DemoWindow
{
protected:
    BoardRowScale() : DemoWindow({1440, 900}) {}
    void SetUp() override
    {
        view = qobject_cast<PlanningView*>(root->section());
        ASSERT_NE(view, nullptr);
    }
    PlanningView* view = nullptr;
};

TEST_P(BoardRowScale, CacheIsMadeAtTheRatioPaintedOn)
{
    const qreal dpr = GetParam();
    BoardRowWidget* row = view->rowWidget(0);
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->size().isEmpty());

    // Rendering into a pixmap of the ratio stands in for a screen of it: the
    // offscreen platform's own ratio is 1.
    QPixmap target((QSizeF(row->size()) * dpr).toSize());
    target.setDevicePixelRatio(dpr);
    target.fill(Qt::white);
    row->render(&target);

    const QPixmap& cache = row->rowCache();
    EXPECT_EQ(cache.devicePixelRatio(), dpr);
    EXPECT_EQ(cache.size(), (QSizeF(row->size()) * dpr).toSize());
    EXPECT_EQ(cache.deviceIndependentSize().toSize(), row->size());

    // The row's bottom hairline covers whole device pixels: at 2x two full
    // rows of the line colour, with the row's background just above them.
    const QImage image = target.toImage();
    const int x = image.width() / 2;
    const QRgb line = image.pixel(x, image.height() - 1);
    for (int i = 1; i <= int(dpr); ++i)
        EXPECT_EQ(image.pixel(x, image.height() - i), line) << "device row " << i << " from the bottom";
    EXPECT_NE(image.pixel(x, image.height() - int(dpr) - 1), line);
}

INSTANTIATE_TEST_SUITE_P(Ratios, BoardRowScale, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace ht
