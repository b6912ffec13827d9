/*
 * Drives the report page through clicks, key presses and direct calls over a small farm held in
 * memory, then checks its figures, labels and tables. Each test builds its own fixture, which
 * appends a list of events to a log before the view exists; later changes go in through the store.
 * The clock is fixed, and the expected weeks, months and "now" follow from its day. The expected
 * hours are sums over the bookings in farm(), so changing one booking there shifts figures in
 * several tests.
 */
#include "areas/ui/area_tree_browser.h"
#include "calendar/ui/go_to_date.h"
#include "demo/demo_seed.h"
#include "kit/accessible_alert.h"
#include "kit/components.h"
#include "kit/painted_table.h"
#include "kit/style.h"
#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "report/ui/report_view.h"
#include "state/store.h"
#include "state/ui/store_provider.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ht {
namespace {

using namespace std::chrono;

// Appends two events under one id: the plan, which carries date, worker and node, then the actual,
// which carries only the hours. The second relies on the first for where and when the hours
// belong, so keep this order.
void booked(std::vector<EventDraft>& d, const char* id, const char* date, const char* worker,
            const char* node, double hours)
{
    d.emplace_back("alloc.planned", id,
                   Json{{"date", date}, {"workerId", worker}, {"nodeId", node}, {"thirds", {0}}});
    d.emplace_back("alloc.actual", id, Json{{"hours", hours}});
}

// Orchard with Block A (Pruning) and Block B; work in the week of Tuesday
// 28 July 2026 (today) and in August.
std::vector<EventDraft> farm()
{
    std::vector<EventDraft> d;
    const auto node = [&](const char* type, const char* id, const char* name, const char* parent) {
        // A root area gets an explicit JSON null as its parent. The null pointer is tested first
        // because building a JSON string from it would be undefined.
        d.emplace_back(type, id, Json{{"parentId", parent ? Json(parent) : Json(nullptr)}, {"name", name}});
    };
    // Parents are listed before the nodes that name them.
    node("area.added", "a1", "Orchard", nullptr);
    node("area.added", "b1", "Block A", "a1");
    node("task.added", "t1", "Pruning", "b1");
    node("area.added", "b2", "Block B", "a1");
    node("task.added", "t2", "Picking", "a1");
    d.emplace_back("worker.added", "w1", Json{{"name", "Ann Dube"}});
    d.emplace_back("worker.added", "w2", Json{{"name", "Ben Kaya"}});
    // The week of 27 July adds up to 0.5 + 2 + 1 = 3.5 h over two workers and two days; only x4
    // falls in August.
    booked(d, "x1", "2026-07-28", "w1", "t1", 0.5);
    booked(d, "x2", "2026-07-28", "w1", "t2", 2);
    booked(d, "x3", "2026-07-29", "w2", "a1", 1);
    booked(d, "x4", "2026-08-12", "w2", "b2", 6);
    // Planned but without an actual, so it adds nothing to the 3.5 h until a test books hours on
    // it.
    d.emplace_back("alloc.planned", "p1",
                   Json{{"date", "2026-07-30"}, {"workerId", "w2"}, {"nodeId", "t1"}, {"thirds", {0, 1}}});
    return d;
}

// Member order matters: the log takes the store, clock and random source below it, and the history
// and state store take the log, so each is built after what it refers to. The provider comes later
// still and is therefore destroyed before the objects it reads.
struct ReportFixture
{
    MemoryStore kv;
    FixedClock clock{1785000000000, year_month_day{2026y / July / 28d}};
    SeededRandom random{7};
    EventLog log{kv, clock, random};
    UndoHistory history{log};
    Store store{log, history};
    std::unique_ptr<StoreProvider> provider;
    ReportView* view = nullptr;

    explicit ReportFixture(std::vector<EventDraft> events = farm())
    {
        // The events go in before the view is built, so it opens on the finished farm and not
        // through a series of updates.
        log.append(events);
        provider = std::make_unique<StoreProvider>(store, clock);
        view = new ReportView(provider.get());
        provider->setContent(view);
        provider->resize(1320, 820);
        provider->show();
        // Visibility checks and mouse clicks in the tests need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(provider.get()));
    }

    QString label() const { return view->periodLabel()->text(); }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void clickPeriod(ReportPeriod period)
    {
        // A plain click lands on the middle of the widget, whichever segment lies there, so the
        // position is asked from the switch itself.
        QTest::mouseClick(view->periodSwitch(), Qt::LeftButton, {},
                          view->periodSwitch()->segmentCentre(period));
    }
    static QString cell(PaintedTable* table, int row, int column)
    {
        return table->rows().at(std::size_t(row)).cells.at(std::size_t(column)).text;
    }
};

// Keys go to whichever widget has the focus, so the window must be active and something in it
// focused before the first press. The same holds for the dialog, which is waited for each time it
// opens.
TEST(ReportViewTest, AltArrowsStepThePeriodAndGoToDateJumpsToAnyDay)
{
    ReportFixture f;
    f.provider->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.provider.get()));
    f.view->previousButton()->setFocus(Qt::OtherFocusReason);
    const auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        // Lets queued events run before the caller looks at the result.
        QApplication::processEvents();
    };
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(f.label(), QStringLiteral("Mon 20 Jul – Sun 26 Jul"));
    press(Qt::Key_Right, Qt::AltModifier);
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(f.label(), QStringLiteral("Mon 3 Aug – Sun 9 Aug"));

    // Two years back in three keys: the year first, then Enter.
    press(Qt::Key_G, Qt::ControlModifier);
    GoToDateDialog* dialog = f.view->goToDateDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The anchor started on 28 July; one week back and two forward made it 4 August 2026, and two
    // presses of Down in the year field take it to 2024 with day and month kept.
    EXPECT_EQ(f.view->anchor(), "2024-08-04");
    EXPECT_EQ(f.view->goToDateDialog(), nullptr);

    // A click on the period opens it too; Escape changes nothing.
    f.click(f.view->periodLabel());
    ASSERT_NE(f.view->goToDateDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view->goToDateDialog()));
    press(Qt::Key_Escape);
    EXPECT_EQ(f.view->anchor(), "2024-08-04");
}

// A screen reader is told what the report turned to after each gesture that
// changes it: the area, the period and the area's hours.
TEST(ReportViewTest, EachChangeOfAreaOrPeriodIsToldWithItsHours)
{
    ReportFixture f;
    const auto told = [&] {
        QWidget* announcer = announcerOf(f.provider->window());
        // A window that has no announcer yet counts as nothing told.
        return announcer ? announcer->accessibleName() : QString();
    };
    EXPECT_EQ(told(), QString()); // opening is told by the section switch
    f.view->select("b1");
    EXPECT_EQ(told(), QStringLiteral("Orchard – Block A, Mon 27 Jul – Sun 2 Aug: 0.5 h"));
    f.view->step(2);
    // Two weeks on holds the 6 h of 12 August, but they are booked on Block B, so Block A reports
    // 0.
    EXPECT_EQ(told(), QStringLiteral("Orchard – Block A, Mon 10 Aug – Sun 16 Aug: 0 h"));
    f.view->select("a1");
    f.view->setPeriod(ReportPeriod::Month);
    EXPECT_EQ(told(), QStringLiteral("Orchard, August 2026: 6 h"));
    f.view->showNow();
    // Going back to now moves the date only: the area and the month period stay as they were set.
    EXPECT_EQ(told(), QStringLiteral("Orchard, July 2026: 3.5 h"));
}

TEST(ReportViewTest, PeriodControlsStepSwitchAndReturnToNow)
{
    ReportFixture f;
    // The area is selected on opening, without a click.
    EXPECT_EQ(f.view->selection(), "a1");
    EXPECT_EQ(f.label(), QStringLiteral("Mon 27 Jul – Sun 2 Aug"));
    EXPECT_EQ(f.view->rangeLabel()->text(), QStringLiteral("2026-07-27 → 2026-08-02"));

    f.clickPeriod(ReportPeriod::Month);
    EXPECT_EQ(f.label(), QStringLiteral("July 2026"));
    f.click(f.view->nextButton());
    EXPECT_EQ(f.label(), QStringLiteral("August 2026"));
    // Only x4, 6 h on 12 August, falls in this month.
    EXPECT_EQ(f.view->hoursCard()->valueLabel()->text(), QStringLiteral("6"));
    f.click(f.view->nextButton());
    f.click(f.view->nextButton());
    f.click(f.view->nowButton());
    EXPECT_EQ(f.label(), QStringLiteral("July 2026"));

    // Back to weeks: the week that holds the anchor; a step is seven days.
    f.clickPeriod(ReportPeriod::Week);
    EXPECT_EQ(f.label(), QStringLiteral("Mon 27 Jul – Sun 2 Aug"));
    f.click(f.view->previousButton());
    EXPECT_EQ(f.label(), QStringLiteral("Mon 20 Jul – Sun 26 Jul"));
    // A period without hours shows the note in place of all three tables, while the hours card
    // stays and reads 0.
    EXPECT_TRUE(f.view->note()->isVisible());
    EXPECT_FALSE(f.view->childTable()->isVisible());
    EXPECT_FALSE(f.view->taskTable()->isVisible());
    EXPECT_FALSE(f.view->workerTable()->isVisible());
    EXPECT_EQ(f.view->hoursCard()->valueLabel()->text(), QStringLiteral("0"));
    f.click(f.view->nowButton());
    EXPECT_EQ(f.label(), QStringLiteral("Mon 27 Jul – Sun 2 Aug"));
}

// Today is in 2026: weeks of another year, or across a new year, name it.
TEST(ReportViewTest, WeeksOutsideThisYearNameTheirYear)
{
    ReportFixture f;
    f.clickPeriod(ReportPeriod::Month);
    for (int i = 0; i < 6; ++i)
        f.click(f.view->previousButton());
    EXPECT_EQ(f.label(), QStringLiteral("January 2026"));
    f.clickPeriod(ReportPeriod::Week);
    // Stepping by months does not keep the 28th: that day would give the week of Mon 26 Jan. The
    // anchor ends up in the first days of January, whose week begins in December.
    EXPECT_EQ(f.label(), QStringLiteral("Mon 29 Dec 2025 – Sun 4 Jan 2026"));
    f.click(f.view->previousButton());
    EXPECT_EQ(f.label(), QStringLiteral("Mon 22 Dec – Sun 28 Dec 2025"));
    f.click(f.view->nextButton());
    f.click(f.view->nextButton());
    EXPECT_EQ(f.label(), QStringLiteral("Mon 5 Jan – Sun 11 Jan"));
}

// The label keeps one width whatever range it names, so the switch and the
// arrows beside it do not move under the pointer while stepping.
TEST(ReportViewTest, TheControlsStayPutWhileTheRangeTextChanges)
{
    ReportFixture f;
    const auto places = [&f] {
        // Pending layout work must be done first, or the old geometry would be compared.
        QApplication::processEvents();
        return std::vector<QRect>{f.view->periodSwitch()->geometry(), f.view->previousButton()->geometry(),
                                  f.view->periodLabel()->geometry(), f.view->nextButton()->geometry()};
    };
    const std::vector<QRect> start = places();
    QStringList seen{f.label()};
    // Back across the new year (short and long weeks, with and without
    // years), then months of short and long names.
    for (int i = 0; i < 32; ++i) {
        // Thirty-two weeks back from 27 July 2026 reaches the week of 15 December 2025, passing
        // the one that spans the new year.
        f.click(f.view->previousButton());
        seen << f.label();
        EXPECT_EQ(places(), start) << f.label().toStdString();
    }
    f.clickPeriod(ReportPeriod::Month);
    for (int i = 0; i < 14; ++i) {
        // Fourteen months on from December 2025 ends at February 2027. The positions are still
        // compared with those taken in week mode, so changing the period may not move the controls
        // either.
        f.click(f.view->nextButton());
        seen << f.label();
        EXPECT_EQ(places(), start) << f.label().toStdString();
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Mon 29 Dec 2025 – Sun 4 Jan 2026")));
    EXPECT_TRUE(seen.contains(QStringLiteral("May 2026")));
    EXPECT_TRUE(seen.contains(QStringLiteral("September 2026")));
    // The widest fits whole.
    const Label* label = f.view->periodLabel();
    // Measured in the label's own text style, since a fixed width alone could also be kept by
    // cutting the text.
    EXPECT_LE(style::textWidth(QStringLiteral("Mon 29 Dec 2025 – Sun 4 Jan 2026"), label->look().text),
              label->width());
}

// Checks how the 3.5 h are split: child areas with their whole subtree, tasks directly in the
// area, and workers. Block B has no hours this week and so gets no row.
TEST(ReportViewTest, TheWeeksFiguresTablesAndDrillDown)
{
    ReportFixture f;
    EXPECT_EQ(f.view->heading()->text(), QStringLiteral("Orchard"));
    EXPECT_EQ(f.view->hoursCard()->valueLabel()->text(), QStringLiteral("3.5"));
    EXPECT_EQ(f.view->workersCard()->valueLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(f.view->daysCard()->valueLabel()->text(), QStringLiteral("2"));
    EXPECT_FALSE(f.view->note()->isVisible());

    // Half an hour as the only child-area line fills half its bar.
    PaintedTable* children = f.view->childTable();
    ASSERT_EQ(children->rowCount(), 1);
    EXPECT_EQ(f.cell(children, 0, 0), QStringLiteral("Block A"));
    // Scaling to the largest row alone would give a full bar of 1 here.
    EXPECT_DOUBLE_EQ(*children->rows()[0].cells[1].bar, 0.5);

    PaintedTable* tasks = f.view->taskTable();
    EXPECT_EQ(f.view->taskHeading()->text(), QStringLiteral("Tasks in Orchard"));
    ASSERT_EQ(tasks->rowCount(), 2);
    // The 1 h of x3 comes first although Picking has 2 h. Pruning is absent because it belongs to
    // Block A.
    EXPECT_EQ(f.cell(tasks, 0, 0), QStringLiteral("Booked on the area itself"));
    EXPECT_EQ(f.cell(tasks, 1, 0), QStringLiteral("Picking"));

    PaintedTable* workers = f.view->workerTable();
    ASSERT_EQ(workers->rowCount(), 2);
    EXPECT_EQ(f.cell(workers, 0, 0), QStringLiteral("Ann Dube"));
    EXPECT_EQ(f.cell(workers, 0, 1), QStringLiteral("2.5"));
    // Days are counted once per date: x1 and x2 are both on 28 July.
    EXPECT_EQ(f.cell(workers, 0, 2), QStringLiteral("1")); // twice on one day

    // A click on a child area drills down one level; the period stays.
    const QRectF row = children->rowGeometry(0).row;
    // The height comes from the table's own row geometry, so the click still hits the row if its
    // size changes.
    QTest::mouseClick(children, Qt::LeftButton, {}, QPoint(40, int(row.center().y())));
    EXPECT_EQ(f.view->selection(), "b1");
    EXPECT_EQ(f.view->heading()->text(), QStringLiteral("Orchard – Block A"));
    // The tree's selection has to follow a drill-down made in the table.
    EXPECT_EQ(f.view->tree()->selectedId(), "b1");
    EXPECT_EQ(f.label(), QStringLiteral("Mon 27 Jul – Sun 2 Aug"));
    // Block A has no areas below it.
    EXPECT_FALSE(f.view->childTable()->isVisible());
    EXPECT_EQ(f.cell(f.view->taskTable(), 0, 0), QStringLiteral("Pruning"));
}

// Nothing here asks the view to refresh: an emitted event and a click in the tree must each reach
// it on their own.
TEST(ReportViewTest, FollowsTheStoreAndTheTree)
{
    ReportFixture f;
    // Gives the planned p1 its hours. It is on Pruning in this week, so the total becomes 3.5 + 4
    // = 7.5 and Block A 0.5 + 4 = 4.5.
    f.store.emit({{"alloc.actual", "p1", Json{{"hours", 4}}}});
    EXPECT_EQ(f.view->hoursCard()->valueLabel()->text(), QStringLiteral("7.5"));
    EXPECT_EQ(f.cell(f.view->childTable(), 0, 2), QStringLiteral("4.5"));

    AreaTreeBrowser* tree = f.view->tree();
    const int row = tree->rowOf("b2");
    QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowGeometry(row).name.center().toPoint());
    EXPECT_EQ(f.view->heading()->text(), QStringLiteral("Orchard – Block B"));
    // Block B's only hours are in August, outside the week shown.
    EXPECT_TRUE(f.view->note()->isVisible());
    EXPECT_EQ(f.view->note()->text(),
              QStringLiteral("No actuals recorded in this subtree for this period. Hours "
                             "appear here as days are closed out."));
}

// A farm without areas has nothing on the left to pick: the report says
// what comes first and offers it.
TEST(ReportViewTest, WithoutAnAreaItSaysWhatComesFirst)
{
    // Replaces the default farm with a single worker, so there is no area to select and the
    // selection stays empty.
    ReportFixture f({{"worker.added", "w1", Json{{"name", "Ann Dube"}}}});
    EXPECT_FALSE(f.view->selection());
    EXPECT_FALSE(f.view->reportPage()->isVisible());
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_TRUE(
        f.view->emptyState()->label()->text().startsWith(QStringLiteral("There is nothing to report yet.")));
    EXPECT_TRUE(f.view->addAreaButton()->isVisible());
}

} // namespace
} // namespace ht
