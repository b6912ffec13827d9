// The go-to-date dialog's look and size: its own arrows, named and reached
// by keyboard, and a size held fixed as the message under the field comes and goes.
#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "support/demo_farm_fixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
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
}

} // namespace
} // namespace ht
