/*
 * Checks the hour sums, open-task counts, child lists, worker ranking and new-item parsing of the
 * areas pane against one small farm. Each test that needs a farm builds its own with farm(), then
 * books allocations on it, so nothing carries over between tests. Node totals are computed once
 * from the state and then passed to the subtree sums, while the counts and lists read the state
 * directly.
 */
#include "areas/area_summary.h"
#include "areas/tree_farm.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::TreeFarm;

// Orchard (Block A with Pruning, an archived Block C with an open task,
// an archived task Fence) and Vegetables with one done task.
TreeFarm farm()
{
    TreeFarm f;
    f.worker("w1", "Ann").worker("w2", "Ben").worker("w3", "Cy");
    f.area("a", "Orchard").area("ba", "Block A", "a").task("prune", "Pruning", "ba");
    // Only the area is archived here; Grafting itself is not, which is what lets it still count as
    // an open task.
    f.area("bc", "Block C", "a", true).task("graft", "Grafting", "bc");
    f.task("fence", "Fence", "a", "open", true);
    f.area("v", "Vegetables").task("sow", "Sowing", "v", "done");
    return f;
}

TEST(AreaSummaryTest, SubtreesSumDirectTotalsWithArchivedNodesAndCountOnlyUnarchivedOpenTasks)
{
    TreeFarm f = farm();
    f.alloc("x1", "2026-07-20", "w1", "prune", 2);
    f.alloc("x2", "2026-07-22", "w1", "prune", 1.5);
    f.alloc("x3", "2026-07-24", "w2", "fence", 3); // archived task
    f.alloc("x4", "2026-07-21", "w2", "graft", 1); // below an archived area
    // The allocations without an actual and with 0 hours carry the latest dates, so counting
    // either would move Orchard's last date past 2026-07-24 as well as add an entry.
    f.alloc("x5", "2026-07-29", "w3", "prune", std::nullopt);
    f.alloc("x6", "2026-07-30", "w3", "a", 0.0);
    f.alloc("x7", "2026-07-23", "w3", "sow", 4);

    const NodeTotals totals = nodeTotals(f.s);
    EXPECT_EQ(totals.at("prune"), (NodeTotal{3.5, "2026-07-22"}));
    EXPECT_FALSE(totals.contains("a")); // only a 0-hour allocation on it
    EXPECT_DOUBLE_EQ(grandTotal(totals), 11.5);

    // Orchard is 3.5 on Pruning, 3 on Fence and 1 on Grafting; the archived Fence gives the last
    // date but is no open task.
    EXPECT_EQ(subtreeSummary(f.s, totals, "a"), (SubtreeSummary{7.5, "2026-07-24", 2}));
    EXPECT_EQ(subtreeSummary(f.s, totals, "ba"), (SubtreeSummary{3.5, "2026-07-22", 1}));
    EXPECT_EQ(subtreeSummary(f.s, totals, "v"), (SubtreeSummary{4, "2026-07-23", 0}));
    // Added after the totals were taken, which is harmless because an area without bookings has no
    // entry in them anyway.
    f.area("empty", "Empty");
    EXPECT_EQ(subtreeSummary(f.s, totals, "empty"), (SubtreeSummary{0, std::nullopt, 0}));

    EXPECT_EQ(openTaskCount(f.s), 2); // Pruning and Grafting
    // What the Areas heading counts: the areas the tree lists, no tasks, not
    // the archived Block C nor an area left below it.
    f.area("bd", "Block D", "bc");
    EXPECT_EQ(listedAreaCount(f.s), 4); // Orchard, Block A, Vegetables, Empty
}

TEST(AreaSummaryTest, ListedChildrenIncludeArchivedOnesOnlyWhenAsked)
{
    const TreeFarm f = farm();
    auto ids = [](const std::vector<const Node*>& nodes) {
        std::vector<std::string> out;
        for (const Node* n : nodes)
            out.push_back(n->id);
        return out;
    };
    EXPECT_EQ(ids(listedChildren(f.s, "a", "area", false)), (std::vector<std::string>{"ba"}));
    EXPECT_EQ(ids(listedChildren(f.s, "a", "area", true)), (std::vector<std::string>{"ba", "bc"}));
    // Pruning is open but sits in Block A, so an empty list shows that only direct children are
    // returned.
    EXPECT_TRUE(listedChildren(f.s, "a", "task", false).empty());
    EXPECT_EQ(ids(listedChildren(f.s, "a", "task", true)), (std::vector<std::string>{"fence"}));
}

TEST(AreaSummaryTest, WhoWorkedHereSortsBySumKeepsFirstMetOnTiesAndDropsMissingWorkers)
{
    TreeFarm f = farm();
    f.alloc("x1", "2026-07-20", "w2", "prune", 2);
    // Nine hours would put this worker first in both lists if an id without a worker were kept.
    f.alloc("x2", "2026-07-20", "gone", "prune", 9);
    f.alloc("x3", "2026-07-21", "w1", "fence", 1);
    f.alloc("x4", "2026-07-22", "w1", "prune", 1);
    f.alloc("x5", "2026-07-22", "w3", "sow", 5);
    f.alloc("x6", "2026-07-23", "w3", "prune", std::nullopt);

    // Ann's 1 + 1 ties with Ben's 2; Ben leads because his allocation comes first, although Ann
    // was added to the farm before him.
    EXPECT_EQ(whoWorkedHere(f.s, std::string_view("a")), (std::vector<WorkerHours>{{"w2", 2}, {"w1", 2}}));
    EXPECT_EQ(whoWorkedHere(f.s, std::nullopt), (std::vector<WorkerHours>{{"w3", 5}, {"w2", 2}, {"w1", 2}}));
    EXPECT_TRUE(whoWorkedHere(f.s, std::string_view("bc")).empty());
}

TEST(AreaSummaryTest, NewItemTextEndingInASlashIsASubArea)
{
    struct Case
    {
        const char* text;
        std::optional<NewItem> item;
    };
    const Case cases[] = {
        {"Pruning", NewItem{"task", "Pruning"}},
        {"  Pruning  ", NewItem{"task", "Pruning"}},
        {"Beds/", NewItem{"area", "Beds"}},
        {" Beds  / ", NewItem{"area", "Beds"}},
        {"North/Beds/", NewItem{"area", "North/Beds"}}, // only the last slash goes
        {"a/b", NewItem{"task", "a/b"}},
        {"/", std::nullopt},
        {" / ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNewItem(c.text), c.item);
    }
}

} // namespace
} // namespace ht
