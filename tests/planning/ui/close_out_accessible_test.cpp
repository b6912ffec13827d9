#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "planning/ui/board_view_fixture.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/day_timeline.h"
#include "planning/ui/planning_view.h"
#include "support/accessible_events.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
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
    for (auto* button : editor->findChildren<ChoiceButton*>())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(button);
            i->role() == QAccessible::RadioButton)
            kinds.push_back(i);
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_EQ(kinds[0]->text(QAccessible::Name), QStringLiteral("Worked normal day"));
    EXPECT_TRUE(kinds[0]->state().checked);
    EXPECT_FALSE(kinds[3]->state().checked);
    AccessibleEvents events;
    kinds[3]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_TRUE(kinds[3]->state().checked);
    EXPECT_FALSE(kinds[0]->state().checked);
    int changes = 0;
    for (const AccessibleEvents::Seen& seen : events.of(QAccessible::StateChanged))
        changes += seen.role == QAccessible::RadioButton ? 1 : 0;
    EXPECT_EQ(changes, 2);

    // The steps of a line are buttons named by what they do to which line.
    bool stepsNamed = false;
    for (auto* button : editor->findChildren<ChoiceButton*>())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(button);
            i->role() == QAccessible::Button &&
            i->text(QAccessible::Name) == QStringLiteral("Pruning: half an hour more"))
            stepsNamed = true;
    EXPECT_TRUE(stepsNamed);
}

// What the window last said without moving the focus.
QString announced(QWidget* widget)
{
    QWidget* announcer = announcerOf(widget->window());
    return announcer ? announcer->accessibleName() : QString();
}

// Ann's close-out read through a screen reader: the opening says the title
// and the balance, the controls of a line carry its name, the disposition
// is a toggle, a step says the line's hours and the balance, the balance is
// a Tab stop, and recording says what was booked.
TEST(CloseOutAccessibleTest, TheEditorSaysItsTitleBalanceAndResult)
{
    Board b;
    b.row(0)->button()->click();
    QApplication::processEvents();
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(editor);
    EXPECT_EQ(form->role(), QAccessible::Form);
    const QString title = form->text(QAccessible::Name);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Close out Ann Dube, "))) << title.toStdString();
    const QString balance =
        QStringLiteral("4.75 of 8 h accounted for: 3.25 h remainder, unassigned (no default area).");
    EXPECT_EQ(announced(editor), title + QStringLiteral(". ") + balance);

    // The kinds of day are one group, named as the heading above them.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(editor->kindButton(0))->parent();
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Time at work"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor->partialHours())->text(QAccessible::Name),
              QStringLiteral("Hours on site"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor->noteField())->text(QAccessible::Name),
              QStringLiteral("Note"));

    LedgerRow* line = editor->ledgerRow(0);
    const auto nameOf = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(line->minusButton()), QStringLiteral("Pruning: half an hour less"));
    EXPECT_EQ(nameOf(line->hoursField()), QStringLiteral("Pruning hours"));
    EXPECT_EQ(nameOf(line->removeButton()), QStringLiteral("Remove Pruning"));

    // The disposition: a toggle, checked while carried; a press clears it and says so.
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(line->dispositionButton());
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Pruning: carry forward"));
    EXPECT_TRUE(toggle->state().checked);
    AccessibleEvents events;
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_FALSE(toggle->state().checked);
    EXPECT_EQ(editor->draft().lines[0].disposition, "complete");
    const auto changes = events.of(QAccessible::StateChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].iface, toggle);
    EXPECT_TRUE(changes[0].changed.checked);

    // A step: the line's new hours and the balance; the note box reads the balance.
    QTest::mouseClick(line->plusButton(), Qt::LeftButton);
    QApplication::processEvents();
    const QString after =
        QStringLiteral("5.25 of 8 h accounted for: 2.75 h remainder, unassigned (no default area).");
    EXPECT_EQ(announced(editor), QStringLiteral("Pruning 5.25 h. ") + after);
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(editor->noteBox());
    EXPECT_EQ(note->role(), QAccessible::StatusBar);
    EXPECT_EQ(note->text(QAccessible::Name), after);
    EXPECT_EQ(note->text(QAccessible::Description),
              QStringLiteral("On site 9 h, breaks 1 h, to account for 8 h."));
    const std::vector<QWidget*> chain = editor->focusChain();
    EXPECT_EQ(std::find(chain.begin(), chain.end(), editor->noteBox()) - chain.begin(),
              std::find(chain.begin(), chain.end(), editor->addButton()) - chain.begin() + 1);

    // A partial day's hours typed: when the worker left, with the balance.
    editor->kindButton(1)->click();
    editor->partialHours()->setFocus(Qt::OtherFocusReason);
    editor->partialHours()->selectAll();
    QTest::keyClicks(editor->partialHours(), QStringLiteral("6"));
    QApplication::processEvents();
    EXPECT_EQ(announced(editor), QStringLiteral("Left at 13:00. 5.25 of 5 h accounted for: 0.25 h beyond the "
                                                "normal day — recorded as overtime."));

    // Sick: the line's planned hours are told with its toggle.
    editor->kindButton(3)->click();
    QApplication::processEvents();
    EXPECT_EQ(announced(editor), QStringLiteral("Off sick — no hours to account for."));
    EXPECT_TRUE(
        toggle->text(QAccessible::Description).startsWith(QStringLiteral("4.75 h planned, not worked. ")))
        << toggle->text(QAccessible::Description).toStdString();

    // Recording: what was booked, and how far the day's close-out has come.
    QWidget* window = editor->window();
    editor->closeOutButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(b.view->closeOutEditor(), nullptr);
    EXPECT_EQ(announcerOf(window)->accessibleName(),
              QStringLiteral("Closed out Ann Dube: off sick, no hours booked. 2 of 4 rows closed."));
}

// Tab into the empty note selects nothing, so no selection is reported
// ahead of the focus (a reader then takes the field as focused already and
// never says its name); a note with text is still selected whole.
TEST(CloseOutAccessibleTest, TabIntoAnEmptyNoteReportsNoSelection)
{
    Board b;
    b.row(0)->button()->click();
    QApplication::processEvents();
    CloseOutEditor* editor = b.view->closeOutEditor();
    ASSERT_NE(editor, nullptr);
    editor->kindButton(1)->click(); // partial: the note shows
    QApplication::processEvents();
    QLineEdit* note = editor->noteField();
    ASSERT_TRUE(note->isVisible());
    for (const QString& text : {QString(), QStringLiteral("Dentist")}) {
        note->setText(text);
        editor->partialHours()->setFocus(Qt::OtherFocusReason);
        QSignalSpy selections(note, &QLineEdit::selectionChanged);
        QTest::keyClick(editor->partialHours(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), note);
        EXPECT_EQ(selections.count(), text.isEmpty() ? 0 : 1) << text.toStdString();
        EXPECT_EQ(note->selectedText(), text);
    }
}

} // namespace
} // namespace ht
