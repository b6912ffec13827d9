/*
 * Reads the close-out editor the way a screen reader would, through Qt's accessibility interfaces.
 * A click on the first row's button opens the editor, then the planned and actual bars are asked
 * for their names and child pieces. The five kinds of day are pressed and checked as radio
 * buttons, and a recorder of accessibility events shows whether the change was announced.
 */
#include "kit/components.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_timeline.h"
#include "planning/ui/planning_view.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace ht {
namespace {

using test::AccessibleEvents;
using test::Board;

QStringList childNames(QAccessibleInterface* iface)
{
    // Order is kept, so the result can be compared piece by piece from the left of a bar.
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Ann's close-out (Pruning on thirds 0–1 of an 8 h day): the timeline's
// pieces read as lines with hours, the kinds of day as a choice.
TEST(CloseOutAccessibleTest, TimelinePiecesAndKindsOfDayAreRead)
{
    Board b;
    b.row(0)->button()->click();
    QApplication::processEvents();
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);

    auto* planned = QAccessible::queryAccessibleInterface(editor->findChild<PlannedBar*>());
    auto* actual = QAccessible::queryAccessibleInterface(editor->findChild<ActualBar*>());
    ASSERT_NE(planned, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(planned->text(QAccessible::Name), QStringLiteral("Planned"));
    // The free part is read as a piece of its own: 8 h less 4.75 h planned leaves 3.25 h.
    EXPECT_EQ(childNames(planned),
              (QStringList{QStringLiteral("Pruning · 4.75 h planned"), QStringLiteral("3.25 h unplanned")}));
    const QStringList actualPieces = childNames(actual);
    ASSERT_FALSE(actualPieces.isEmpty());
    EXPECT_EQ(actualPieces.front(), QStringLiteral("Pruning · 4.75 h"));
    EXPECT_EQ(actual->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(actual->child(0)->parent(), actual);
    EXPECT_TRUE(actual->child(0)->rect().isValid());

    // The kinds of day: one chosen; choosing another through the reader
    // moves the check and says so.
    std::vector<QAccessibleInterface*> kinds;
    // ChoiceButton serves both as a choice and as a plain push button, so the role picks out the
    // kinds of day.
    for (auto* button : editor->findChildren<ChoiceButton*>())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(button);
            i->role() == QAccessible::RadioButton)
            kinds.push_back(i);
    // Must hold before kinds[3] is used below.
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_EQ(kinds[0]->text(QAccessible::Name), QStringLiteral("Worked normal day"));
    EXPECT_TRUE(kinds[0]->state().checked);
    EXPECT_FALSE(kinds[3]->state().checked);
    // Created after the editor has opened, just ahead of the press whose events are counted.
    AccessibleEvents events;
    kinds[3]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_TRUE(kinds[3]->state().checked);
    EXPECT_FALSE(kinds[0]->state().checked);
    int changes = 0;
    for (const AccessibleEvents::Seen& seen : events.of(QAccessible::StateChanged))
        changes += seen.role == QAccessible::RadioButton ? 1 : 0;
    // One change for the kind that lost its check, one for the kind that gained it.
    EXPECT_EQ(changes, 2);

    // The steps of a line are buttons named by what they do.
    bool stepsNamed = false;
    for (auto* button : editor->findChildren<ChoiceButton*>())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(button);
            i->role() == QAccessible::Button &&
            i->text(QAccessible::Name) == QStringLiteral("Half an hour more"))
            stepsNamed = true;
    EXPECT_TRUE(stepsNamed);
}

} // namespace
} // namespace ht
