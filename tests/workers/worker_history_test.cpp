#include "areas/area_tree.h"
#include "calendar/working_day.h"
#include "workers/roster.h"
#include "workers/worker_history.h"
#include "workers/workers_fixture.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::FarmBuilder;

// Orchard (o) with the tasks Prune and Pick and a sub-area Block A holding
// Thin; Dairy (d) with Milk. Ann (w1) and Ben (w2) work there.
FarmBuilder farm()
{
    FarmBuilder f;
    f.worker("w1", "Ann").worker("w2", "Ben");
    f.area("o", "Orchard").task("prune", "Prune", "o").task("pick", "Pick", "o");
    f.area("blk", "Block A", "o").task("thin", "Thin", "blk");
    f.area("d", "Dairy").task("milk", "Milk", "d");
    return f;
}

// The table as text, one line per group: "o 9h 2d last 2026-07-02 | pick 4 | prune 3".
std::vector<std::string> describe(const FarmState& state, const WorkerHistory& history)
{
    std::vector<std::string> lines;
    for (const HistoryGroup& group : historyGroups(state, history)) {
        std::string line = group.rootId + " " + formatHours(group.totals->hours) + "h " +
                           std::to_string(group.totals->days.size()) + "d last " +
                           group.totals->last.value_or("none");
        for (const auto& [node, totals] : group.nodes)
            line += " | " + node + " " + formatHours(totals->hours);
        lines.push_back(line);
    }
    return lines;
}

TEST(WorkerHistory, GroupsByTopLevelAreaAndKeepsTheAreasOwnHoursInTheGroupRow)
{
    FarmBuilder f = farm();
    f.booked("a1", "2026-07-01", "w1", "prune", 3)
        .booked("a2", "2026-07-02", "w1", "pick", 4)
        .booked("a3", "2026-07-02", "w1", "o", 2)
        .booked("a4", "2026-07-03", "w1", "thin", 1.5)
        .booked("b1", "2026-07-05", "w2", "prune", 8); // another worker's

    const WorkerHistory h = workerHistory(f.s, "w1");
    EXPECT_EQ(describe(f.s, h),
              (std::vector<std::string>{"o 10.5h 3d last 2026-07-03 | pick 4 | prune 3 | thin 1.5"}));
    EXPECT_EQ(h.total.hours, 10.5);
    EXPECT_EQ(h.total.days.size(), 3u);
    EXPECT_EQ(h.total.last, "2026-07-03");
    // The sub-area's task is listed under its top-level area with its full path.
    EXPECT_EQ(pathLabel(f.s, "thin"), "Orchard \u2013 Block A \u2013 Thin");
    EXPECT_EQ(historyStats(h),
              (std::vector<HistoryStat>{{"Hours", "10.5"}, {"Days worked", "3"}, {"Areas", "1"}}));
}

TEST(WorkerHistory, OnlyNonZeroActualsCount)
{
    FarmBuilder f = farm();
    f.booked("a1", "2026-07-01", "w1", "milk", 0)                // closed out at 0 on a sick day
        .booked("a2", "2026-07-02", "w1", "prune", std::nullopt) // planned only
        .booked("a3", "2026-07-03", "w1", "pick", 2.25);
    const WorkerHistory h = workerHistory(f.s, "w1");
    EXPECT_EQ(describe(f.s, h), (std::vector<std::string>{"o 2.25h 1d last 2026-07-03 | pick 2.25"}));
    EXPECT_EQ(h.byNode.size(), 1u);
}

TEST(WorkerHistory, RootsSortByHoursAndTiesKeepTheOrderFirstMet)
{
    FarmBuilder f = farm();
    f.area("c", "Crops").task("sow", "Sow", "c");
    f.booked("a1", "2026-07-01", "w1", "milk", 2)
        .booked("a2", "2026-07-02", "w1", "sow", 5)
        .booked("a3", "2026-07-03", "w1", "prune", 2)
        .booked("a4", "2026-06-20", "w1", "milk", 1); // an earlier date does not become the last one
    const WorkerHistory h = workerHistory(f.s, "w1");
    EXPECT_EQ(describe(f.s, h),
              (std::vector<std::string>{"c 5h 1d last 2026-07-02 | sow 5", "d 3h 2d last 2026-07-01 | milk 3",
                                        "o 2h 1d last 2026-07-03 | prune 2"}));
}

TEST(WorkerHistory, AMissingNodeIsItsOwnRootAndArchivedNodesKeepTheirLines)
{
    FarmBuilder f = farm();
    f.apply("task.archived", "pick", {{"archived", true}});
    f.booked("a1", "2026-07-01", "w1", "gone", 4).booked("a2", "2026-07-02", "w1", "pick", 1);
    const WorkerHistory h = workerHistory(f.s, "w1");
    EXPECT_EQ(describe(f.s, h),
              (std::vector<std::string>{"gone 4h 1d last 2026-07-01", "o 1h 1d last 2026-07-02 | pick 1"}));
    EXPECT_EQ(h.total.hours, 5);
}

TEST(WorkerHistory, CountsMarksOfEveryDateButOnlyTheWorkersAndOnlyTheFourKinds)
{
    FarmBuilder f = farm();
    f.worker("w11", "Cy"); // an id that w1 is a prefix of
    f.mark("2026-07-01", "w1", "sick")
        .mark("2026-07-02", "w1", "sick")
        .mark("2026-07-03", "w1", "sick")
        .mark("2099-01-05", "w1", "vacation") // far in the future
        .mark("2026-07-04", "w1", "holiday")  // not one of the kinds
        .mark("2026-07-01", "w11", "no_show")
        .mark("2026-07-01", "w2", "partial");
    const WorkerHistory h = workerHistory(f.s, "w1");
    EXPECT_EQ(h.marks, (MarkCounts{.vacation = 1, .sick = 3, .no_show = 0, .partial = 0}));
    EXPECT_EQ(historyStats(h),
              (std::vector<HistoryStat>{
                  {"Hours", "0"}, {"Days worked", "0"}, {"Areas", "0"}, {"vacation", "1"}, {"sick", "3"}}));
    EXPECT_EQ(historyStats(workerHistory(f.s, "w11")).back(), (HistoryStat{"no-show", "1"}));
    EXPECT_EQ(historyStats(workerHistory(f.s, "w2")).back(), (HistoryStat{"partial day", "1"}));
    EXPECT_EQ(nothingRecordedText("Ann"),
              "Nothing recorded yet \u2014 Ann's closed-out days will land here.");
}

TEST(StripSegments, ShareTheWidthByHoursWithAMinimumAndGaps)
{
    struct Case
    {
        std::vector<double> hours;
        double width;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {{6, 2}, 82, {60, 20}},         // 80 after one gap of 2
        {{100, 0.1}, 105, {100, 3}},    // the small one is held at 3
        {{1}, 50, {50}},                // a single segment fills the strip
        {{1000, 1, 1}, 44, {34, 3, 3}}, // two held segments
    };
    for (const Case& c : cases) {
        const std::vector<StripSegment> segments = stripSegments(c.hours, c.width);
        ASSERT_EQ(segments.size(), c.widths.size());
        double x = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].width, c.widths[i], 1e-9) << i;
            EXPECT_NEAR(segments[i].x, x, 1e-9) << i;
            x += segments[i].width + 2;
        }
    }
}

// The Workers section reads each worker's history from the ledger made once
// per state; it must give what a walk of the whole farm gives, for every
// worker, one booked nowhere and one the roster does not know included.
TEST(WorkerLedger, GivesEveryWorkerTheHistoryAWalkOfTheFarmGives)
{
    FarmBuilder f = farm();
    f.booked("a1", "2026-07-01", "w1", "prune", 3)
        .booked("b1", "2026-07-01", "w2", "milk", 8)
        .booked("a2", "2026-07-02", "w1", "thin", 0) // 0 h: not counted
        .booked("a3", "2026-07-02", "w1", "pick", std::nullopt)
        .booked("x1", "2026-07-02", "gone", "milk", 2) // a worker the roster does not know
        .booked("a4", "2026-07-03", "w1", "d", 1.5)
        .booked("a5", "2026-07-04", "w1", "lost", 2); // a node missing from the tree
    f.apply("alloc.planned", "a1",
            {{"date", "2026-07-06"}, {"workerId", "w1"}, {"nodeId", "milk"}, {"thirds", {1}}});
    f.mark("2026-07-02", "w1", "sick");

    const WorkerLedger ledger = workerLedger(f.s);
    const ActualTotalsMap walked = workerTotals(f.s);
    ASSERT_EQ(ledger.totals.size(), walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(ledger.totals.entries()[i].first, walked.entries()[i].first);
        EXPECT_EQ(ledger.totals.entries()[i].second, walked.entries()[i].second);
    }
    for (const std::string id : {"w1", "w2", "gone", "nobody"}) {
        SCOPED_TRACE(id);
        const WorkerHistory expected = workerHistory(f.s, id);
        const WorkerHistory fromLedger = workerHistory(f.s, id, ledger.countingOf(id));
        EXPECT_EQ(describe(f.s, fromLedger), describe(f.s, expected));
        EXPECT_EQ(fromLedger.byNode.entries(), expected.byNode.entries());
        EXPECT_EQ(fromLedger.total, expected.total);
        EXPECT_EQ(fromLedger.marks, expected.marks);
    }
    EXPECT_TRUE(ledger.countingOf("nobody").empty());
}

} // namespace
} // namespace ht
