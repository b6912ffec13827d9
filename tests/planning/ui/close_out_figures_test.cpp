// The close-out editor's figures in the user's number style, its fields in
// the plain form they are read back in.
#include "kit/components.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/close_out_parts.h"
#include "planning/ui/planning_view.h"
#include "support/number_style_scope.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

// Builds a one-worker farm from events, opens the close-out editor by clicking the row's button,
// and compares its texts under a German number style. Read-only figures must show a decimal comma
// and a unit, while the editable fields keep a bare number with a dot.
TEST(CloseOutFigures, FiguresTakeTheNumberStyleAndTheFieldsThePlainForm)
{
    // Declared before the board, so it is in place when the texts are built and is destroyed after
    // the board.
    testing::NumberStyleScope german(testing::germanFigures);
    std::vector<EventDraft> farm;
    farm.emplace_back("area.added", "a1", Json{{"name", "Yard"}});
    farm.emplace_back("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}});
    farm.emplace_back("worker.added", "w1", Json{{"name", "Ann Dube"}});
    farm.emplace_back("alloc.planned", "x1",
                      Json{{"date", "2025-08-06"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1}}});
    // The key joins the date and worker id of the allocation above; the fractional 4.5 makes the
    // separator visible.
    farm.emplace_back("attendance.marked", "2025-08-06/w1", Json{{"kind", "partial"}, {"hours", 4.5}});
    test::Board board(farm, {1400, 900});
    QTest::mouseClick(board.view->rowWidget(0)->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    CloseOutEditor* editor = board.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(editor->figureValue(0)->text(), QStringLiteral("4,5 h"));
    EXPECT_EQ(editor->figureValue(1)->text(), QStringLiteral("0,25 h"));
    EXPECT_EQ(editor->figureValue(2)->text(), QStringLiteral("4,25 h"));
    EXPECT_EQ(editor->partialHours()->text(), QStringLiteral("4.5"));
    // Stops the test here if the ledger is empty, since row 0 is read next.
    ASSERT_GE(editor->ledgerCount(), 1);
    EXPECT_EQ(editor->ledgerRow(0)->hoursField()->text(), QStringLiteral("4.75"));
}

} // namespace
} // namespace ht
