// The go-to-date dialog's look and size: its own arrows, named and reached
// by keyboard, and a size held fixed as the message under the field comes and goes.
#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "support/demo_farm_fixture.h"

#include "kit/icons.h"
#include "kit/style.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

std::unique_ptr<GoToDateDialog> shownDialog(const DateKey& date)
{
    testing::installStyle();
    auto dialog = std::make_unique<GoToDateDialog>(date, nullptr);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

// A window that can be resized gets a window manager's resize handle along
// its bottom edge; the dialog holds its size, and grows by the message's
// height while a message shows, the calendar and the buttons still whole.
TEST(GoToDateDialogLook, HoldsItsSizeAsTheMessageComesAndGoes)
{
    const auto dialog = shownDialog("2025-08-06");
    const QSize plain = dialog->size();
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(plain, dialog->minimumSize());

    dialog->dateField()->selectAll();
    QTest::keyClicks(dialog->dateField(), QStringLiteral("2021-02-29"));
    QTest::keyClick(dialog->dateField(), Qt::Key_Return);
    ASSERT_TRUE(dialog->message()->isVisible());
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->width(), plain.width());
    EXPECT_GT(dialog->height(), plain.height());
    EXPECT_LE(dialog->goButton()->geometry().bottom(), dialog->height());
    EXPECT_GE(dialog->calendar()->height(), dialog->calendar()->minimumSizeHint().height());

    dialog->dateField()->selectAll();
    QTest::keyClicks(dialog->dateField(), QStringLiteral("2021-02-28"));
    EXPECT_FALSE(dialog->message()->isVisible());
    EXPECT_EQ(dialog->size(), plain);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());

    // The longest month's name fits the width the dialog holds.
    dialog->dateField()->selectAll();
    QTest::keyClicks(dialog->dateField(), QStringLiteral("2025-09-30"));
    EXPECT_EQ(dialog->calendar()->monthShown(), 9);
    EXPECT_EQ(dialog->size(), plain);
    EXPECT_LE(dialog->calendar()->minimumSizeHint().width(), dialog->calendar()->width());
}

QToolButton* navButton(const GoToDateDialog& dialog, const char* name)
{
    return dialog.calendar()->findChild<QToolButton*>(QLatin1String(name));
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// The month arrows are the kit's chevrons, drawn at the ratio they show at
// (not the toolkit's stock art scaled), and are named for a screen reader.
TEST(GoToDateDialogLook, MonthArrowsAreTheKitsChevronsAndNamed)
{
    const auto dialog = shownDialog("2025-08-06");
    struct Case
    {
        const char* objectName;
        IconKind kind;
        const char* name;
    };
    const Case cases[] = {
        {"qt_calendar_prevmonth", IconKind::Previous, "Previous month"},
        {"qt_calendar_nextmonth", IconKind::Next, "Next month"},
    };
    for (const Case& c : cases) {
        QToolButton* button = navButton(*dialog, c.objectName);
        ASSERT_NE(button, nullptr) << c.objectName;
        EXPECT_EQ(accessibleName(button), QString::fromLatin1(c.name));
        const QIcon ours = makeIcon(c.kind, style::colour("ink-2"), style::colour("muted-2"));
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap shown = button->icon().pixmap(button->iconSize(), ratio);
            EXPECT_EQ(shown.size(), button->iconSize() * ratio) << c.objectName << " at " << ratio;
            EXPECT_EQ(shown.toImage(), ours.pixmap(button->iconSize(), ratio).toImage())
                << c.objectName << " at " << ratio;
        }
    }
    EXPECT_EQ(accessibleName(navButton(*dialog, "qt_calendar_monthbutton")), QStringLiteral("August"));
    auto* year = dialog->calendar()->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(accessibleName(year), QStringLiteral("Year"));
}

// Tab goes from the field through the month bar in the order it stands, on
// to the days and the buttons; the arrows turn the month from the keyboard,
// and the days' Page Up and Page Down do too.
TEST(GoToDateDialogLook, KeyboardReachesTheMonthBar)
{
    const auto dialog = shownDialog("2025-08-06");
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    ASSERT_EQ(QApplication::focusWidget(), dialog->dateField());
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tab(), navButton(*dialog, "qt_calendar_prevmonth"));
    EXPECT_EQ(tab(), navButton(*dialog, "qt_calendar_monthbutton"));
    EXPECT_EQ(tab(), navButton(*dialog, "qt_calendar_yearbutton"));
    QWidget* next = tab();
    EXPECT_EQ(next, navButton(*dialog, "qt_calendar_nextmonth"));
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(dialog->calendar()->monthShown(), 9);
    QWidget* days = tab();
    EXPECT_TRUE(days == dialog->calendar() || dialog->calendar()->isAncestorOf(days));
    QTest::keyClick(days, Qt::Key_PageUp);
    EXPECT_EQ(dialog->calendar()->monthShown(), 8);
    EXPECT_EQ(tab(), dialog->goButton()->parentWidget()->findChildren<Button*>().front());
    EXPECT_EQ(tab(), dialog->goButton());
}

} // namespace
} // namespace ht
