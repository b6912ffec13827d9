/*
 * Checks the figures behind the area report without any widgets: how an anchor date becomes a week
 * or month with its label, how stepping moves the anchor, and how booked hours add up over an
 * area's subtree. The report tests start from the same small orchard, add allocations and read the
 * rollup, the bar scale and the worker lines. Today is passed in as a date, so the results do not
 * depend on the day the tests run.
 */
#include "areas/tree_farm.h"
#include "report/area_report.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::TreeFarm;

// The range expected for one anchor date; from and to are both part of the period.
struct PeriodCase
{
    ReportPeriod period;
    const char* anchor;
    const char* from;
    const char* to;
    const char* label;
};

// Covers where a period starts and ends and when its label names a year. With today in 2026, a
// week inside 2026 names none, a week inside 2025 names it once at the end, and a week across the
// new year names both. Months name theirs every time.
TEST(ReportPeriodTest, WeeksRunMondayToSundayAndMonthsToTheirLastDay)
{
    const PeriodCase cases[] = {
        // a Sunday anchor belongs to the week that began six days earlier
        {ReportPeriod::Week, "2026-08-02", "2026-07-27", "2026-08-02", "Mon 27 Jul – Sun 2 Aug"},
        {ReportPeriod::Week, "2026-07-27", "2026-07-27", "2026-08-02", "Mon 27 Jul – Sun 2 Aug"},
        {ReportPeriod::Week, "2026-12-31", "2026-12-28", "2027-01-03", "Mon 28 Dec 2026 – Sun 3 Jan 2027"},
        // a week of another year than today's names its year
        {ReportPeriod::Week, "2025-07-30", "2025-07-28", "2025-08-03", "Mon 28 Jul – Sun 3 Aug 2025"},
        // February of a leap year runs to the 29th, of other years to the 28th
        {ReportPeriod::Month, "2024-02-10", "2024-02-01", "2024-02-29", "February 2024"},
        {ReportPeriod::Month, "2026-02-28", "2026-02-01", "2026-02-28", "February 2026"},
        {ReportPeriod::Month, "2026-07-31", "2026-07-01", "2026-07-31", "July 2026"},
        {ReportPeriod::Month, "2026-12-01", "2026-12-01", "2026-12-31", "December 2026"},
    };
    for (const PeriodCase& c : cases) {
        // Adds the anchor to a failure message, since the cases share one check.
        SCOPED_TRACE(c.anchor);
        EXPECT_EQ(reportPeriod(c.period, c.anchor, "2026-07-29"), (PeriodRange{c.from, c.to, c.label}));
    }
}

// A week step keeps the weekday, while a month step goes to the first of the month. That avoids
// days the target month lacks: 15 January minus one month gives 1 December, not 15 December.
TEST(ReportPeriodTest, StepsMoveWeeksBySevenDaysAndMonthsToTheirFirstDay)
{
    EXPECT_EQ(stepPeriod(ReportPeriod::Week, "2026-08-02", -1), "2026-07-26");
    EXPECT_EQ(stepPeriod(ReportPeriod::Week, "2026-08-02", 3), "2026-08-23");
    EXPECT_EQ(stepPeriod(ReportPeriod::Month, "2026-01-15", -1), "2025-12-01");

    // 31 January plus a month is February, not March; the week shown after
    // switching back to weeks is the one that holds 1 February.
    const DateKey anchor = stepPeriod(ReportPeriod::Month, "2026-01-31", 1);
    EXPECT_EQ(anchor, "2026-02-01");
    EXPECT_EQ(reportPeriod(ReportPeriod::Month, anchor, anchor).label, "February 2026");
    const PeriodRange week = reportPeriod(ReportPeriod::Week, anchor, anchor);
    // 1 February 2026 is a Sunday, so its week begins six days earlier, in January.
    EXPECT_EQ(week.from, "2026-01-26");
    EXPECT_EQ(week.to, "2026-02-01");
}

// Orchard with Block A (Pruning) and Block B, two own tasks (one archived)
// and work in the week of 27 July 2026.
TreeFarm orchard()
{
    TreeFarm f;
    f.worker("w1", "Ann").worker("w2", "Ben").worker("w3", "Cy");
    // Arguments are id, name and parent; Orchard has no parent and is the root.
    f.area("a", "Orchard")
        .area("ba", "Block A", "a")
        .task("prune", "Pruning", "ba")
        .area("bb", "Block B", "a");
    // The last argument marks "Old fence" as archived.
    f.task("pick", "Picking", "a").task("old", "Old fence", "a", "open", true);
    return f;
}

// The scale is the larger of one hour and the longest bar's hours, so small amounts do not look
// like full bars and an empty report has no zero to divide by.
TEST(AreaReportTest, HalfAnHourIsHalfTheBarBecauseTheScaleIsAtLeastOneHour)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w1", "prune", 0.5);
    const AreaReport report =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-29", "2026-07-29");
    // Block B has no hours yet and therefore gets no line.
    ASSERT_EQ(report.rollup.childAreas.size(), 1u);
    EXPECT_EQ(report.rollup.childAreas[0].areaId, "ba");
    EXPECT_DOUBLE_EQ(report.barScale, 1.0);
    EXPECT_DOUBLE_EQ(report.rollup.childAreas[0].hours / report.barScale, 0.5);

    f.alloc("x2", "2026-07-29", "w2", "bb", 6);
    // Block B's 6 hours now set the scale; the half hour of Block A would fill a twelfth of its
    // bar.
    EXPECT_DOUBLE_EQ(
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-29", "2026-07-29").barScale, 6.0);
}

TEST(AreaReportTest, HoursOnlyOnTheAreaItselfGiveOneOwnLineAndNoChildAreas)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w1", "a", 3);
    const AreaReport report =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-28", "2026-07-28");
    ASSERT_EQ(report.rollup.taskLines.size(), 1u);
    // The line carries the area's own id, as there is no task behind it.
    EXPECT_EQ(report.rollup.taskLines[0], (TaskLine{"a", "Booked on the area itself", 3, 1}));
    EXPECT_TRUE(report.rollup.childAreas.empty());
}

// The own line leads although Picking has more hours, 2 against 1, so its place does not come from
// sorting by hours.
TEST(AreaReportTest, OwnLineComesFirstAndArchivedTasksCountWithoutALine)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w1", "pick", 2);
    f.alloc("x2", "2026-07-28", "w2", "a", 1);
    f.alloc("x3", "2026-07-29", "w3", "old", 4);
    const AreaReport report =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-28", "2026-07-28");
    ASSERT_EQ(report.rollup.taskLines.size(), 2u);
    EXPECT_EQ(report.rollup.taskLines[0].name, "Booked on the area itself");
    EXPECT_EQ(report.rollup.taskLines[1].name, "Picking");
    // 2 + 1 + 4: the archived task's hours are in the total although no line shows them, so the
    // lines need not add up to it.
    EXPECT_DOUBLE_EQ(report.rollup.hours, 7);
    EXPECT_EQ(report.rollup.workers, 3);
    EXPECT_EQ(report.rollup.days, 2);
    ASSERT_EQ(report.workers.size(), 3u);
    // The 4 archived hours count for the worker too and put w3 first.
    EXPECT_EQ(report.workers[0], (ReportWorkerLine{"w3", 4, 1}));
}

// Days are distinct dates, not allocations: three bookings on 28 and 30 July give 2 days and 2 + 3
// + 1 = 6 hours.
TEST(AreaReportTest, AWorkerTwiceOnOneDayCountsThatDayOnce)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w1", "prune", 2);
    f.alloc("x2", "2026-07-28", "w1", "pick", 3);
    f.alloc("x3", "2026-07-30", "w1", "pick", 1);
    const AreaReport report =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-28", "2026-07-28");
    EXPECT_EQ(report.rollup.days, 2);
    EXPECT_EQ(report.rollup.workers, 1);
    ASSERT_EQ(report.workers.size(), 1u);
    EXPECT_EQ(report.workers[0], (ReportWorkerLine{"w1", 6, 2}));
}

TEST(AreaReportTest, PlannedOnlyAndZeroHourAllocationsChangeNothing)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w1", "prune", 2);
    f.alloc("x2", "2026-07-29", "w2", "pick", 1.25);
    const AreaReport before =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-28", "2026-07-28");
    // The additions are chosen to show up if they counted: p1 and p2 bring a new worker and new
    // days, p2 would create an own line, and p3 a line for Block B. No hours at all and zero hours
    // must both be ignored.
    f.alloc("p1", "2026-07-30", "w3", "prune", std::nullopt);
    f.alloc("p2", "2026-07-31", "w3", "a", 0.0);
    f.alloc("p3", "2026-07-28", "w1", "bb", 0.0);
    const AreaReport after =
        areaReport(f.s, std::string("a"), ReportPeriod::Week, "2026-07-28", "2026-07-28");
    EXPECT_DOUBLE_EQ(after.rollup.hours, before.rollup.hours);
    EXPECT_EQ(after.rollup.workers, before.rollup.workers);
    EXPECT_EQ(after.rollup.days, before.rollup.days);
    EXPECT_EQ(after.rollup.taskLines, before.rollup.taskLines);
    EXPECT_EQ(after.rollup.childAreas, before.rollup.childAreas);
    EXPECT_EQ(after.workers, before.workers);
}

// Three rules at once: most hours first, ties in the order met, and no line for an id without a
// worker.
TEST(AreaReportTest, WorkerLinesSortByHoursKeepFirstMetOnTiesAndDropMissingWorkers)
{
    TreeFarm f = orchard();
    f.alloc("x1", "2026-07-28", "w2", "prune", 3);
    f.alloc("x2", "2026-07-28", "gone", "prune", 9);
    f.alloc("x3", "2026-07-29", "w1", "pick", 3);
    f.alloc("x4", "2026-07-29", "w3", "pick", 5);
    f.alloc("x5", "2026-08-03", "w1", "pick", 8); // the next week
    // w3 leads with 5 hours. w2 and w1 tie at 3, and w2 was met first. "gone" is left out despite
    // its 9 hours, and the August booking would have lifted w1 to 11.
    const auto lines = reportWorkerLines(f.s, "a", "2026-07-27", "2026-08-02");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].workerId, "w3");
    EXPECT_EQ(lines[1].workerId, "w2");
    EXPECT_EQ(lines[2].workerId, "w1");
}

// A report is about an area, so a task stands for the area it belongs to, an area for itself, and
// an unknown id for nothing.
TEST(AreaReportTest, TheReportAreaOfATaskIsItsParentAndNothingSelectedReportsNothing)
{
    const TreeFarm f = orchard();
    EXPECT_EQ(reportArea(f.s, std::string("prune")), "ba");
    EXPECT_EQ(reportArea(f.s, std::string("a")), "a");
    EXPECT_EQ(reportArea(f.s, std::string("missing")), std::nullopt);
    const AreaReport none = areaReport(f.s, std::nullopt, ReportPeriod::Month, "2026-07-28", "2026-07-28");
    // Without an area the period is still worked out, so a label can be shown.
    EXPECT_FALSE(none.areaId);
    EXPECT_EQ(none.range.label, "July 2026");
}

} // namespace
} // namespace ht
