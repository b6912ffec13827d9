// The Workers section's figures in the user's number style, and the style
// taken from a locale.
#include "calendar/ui/number_locale.h"
#include "support/number_style_scope.h"
#include "workers/roster.h"
#include "workers/ui/roster_page.h"
#include "workers/ui/workers_ui_fixture.h"

#include <QLocale>

namespace ht {
namespace {

TEST(NumberLocale, TakesTheGroupAndPointOfTheLocaleAndNoGroupWhereItOmitsThem)
{
    EXPECT_EQ(numberStyleOf(QLocale(QLocale::English, QLocale::UnitedStates)), testing::englishFigures);
    EXPECT_EQ(numberStyleOf(QLocale(QLocale::German, QLocale::Germany)), testing::germanFigures);
    EXPECT_EQ(numberStyleOf(QLocale::c()), NumberStyle{});
    // The system's C locale, unlike QLocale::c(), does not omit the groups.
    QLocale systemC = QLocale::c();
    systemC.setNumberOptions(QLocale::DefaultNumberOptions);
    EXPECT_EQ(numberStyleOf(systemC), NumberStyle{});
    QLocale omitting(QLocale::German, QLocale::Germany);
    omitting.setNumberOptions(QLocale::OmitGroupSeparator);
    EXPECT_EQ(numberStyleOf(omitting), (NumberStyle{"", ","}));
}

// The figures read in German style; the day length, a field typed into
// and read back, keeps the plain form.
TEST(ReadableFiguresGui, TheRosterShowsFiguresInTheStyleAndItsFieldsPlain)
{
    testing::NumberStyleScope german(testing::germanFigures);
    std::vector<EventDraft> farm;
    farm.emplace_back("task.added", "t1", Json{{"name", "Dig"}});
    farm.emplace_back("worker.added", "w1", Json{{"name", "Ann Dube"}});
    farm.emplace_back("alloc.planned", "a1",
                      Json{{"date", "2026-07-20"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0}}});
    farm.emplace_back("alloc.actual", "a1", Json{{"hours", 1234.5}});
    farm.push_back(dayHoursDraft("w1", 7.5));
    test::WorkersRig rig(farm);

    RosterPage* page = rig.view->rosterPage();
    EXPECT_EQ(page->statCard(1)->valueLabel()->text(), QStringLiteral("1.234,5"));
    EXPECT_EQ(page->rowOf("w1")->hours->text(), QStringLiteral("1.234,5"));
    EXPECT_EQ(rig.view->sideRow(QStringLiteral("All workers"))->figure(), QStringLiteral("1.234,5h"));
    EXPECT_EQ(page->rowOf("w1")->dayLength->text(), QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(page->rowOf("w1")->dayLength->value(), 7.5);
}

} // namespace
} // namespace ht
