// The rows of the area tree, without a window.

#include "areas/tree_rows.h"
#include "state/farm_state.h"
#include "support/demo_farm_fixture.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

// "name@depth" for every row, in order.
std::vector<std::string> describe(const FarmState& state, const std::vector<TreeRow>& rows)
{
    // Looks up each row's node and uses the result unchecked, so it relies on every row naming a
    // node that exists in the given state.
    std::vector<std::string> out;
    for (const TreeRow& row : rows)
        out.push_back(state.nodes.find(row.nodeId)->name + "@" + std::to_string(row.depth));
    return out;
}

using Names = std::vector<std::string>;

TEST(TreeRows, WholeTreeWalksAreasThenTheirTasks)
{
    testing::DemoFarm farm;
    // A filter of blanks alone counts as no filter.
    const TreeFilter none = treeFilter(farm.state(), "  ", true);
    EXPECT_FALSE(none.active);
    const std::vector<TreeRow> rows = treeRows(farm.state(), none, true, {});
    ASSERT_EQ(rows.size(), 28u); // 9 areas and 19 tasks
    // An area's sub-areas come first, each with its whole subtree, and its own tasks last: Weekly
    // humidity check follows everything in Greenhouse 2 although it lies one level higher.
    const Names firstRows{"Greenhouses@0",    "Greenhouse 1@1",     "Transplant seedlings@2",
                          "Prune tomatoes@2", "Irrigation check@2", "Greenhouse 2@1",
                          "Build tables@2",   "Repair netting@2",   "Weekly humidity check@1",
                          "Orchard@0"};
    const Names described = describe(farm.state(), rows);
    // Compares the first ten rows; together with the row count and the last row this pins the
    // order without listing all 28.
    EXPECT_EQ(Names(described.begin(), described.begin() + 10), firstRows);
    EXPECT_EQ(described.back(), "Yard tidy@1");

    const std::vector<TreeRow> areasOnly = treeRows(farm.state(), none, false, {});
    EXPECT_EQ(areasOnly.size(), 9u);
    for (const TreeRow& row : areasOnly)
        EXPECT_EQ(row.kind, TreeRowKind::Area);
}

TEST(TreeRows, FilterShowsMatchesUnderTheirOpenAreas)
{
    testing::DemoFarm farm;
    // Each case gives the filter text, whether tasks take part, the collapsed areas, the expected
    // rows and whether the filter should report that nothing matches.
    const struct
    {
        const char* filter;
        bool includeTasks;
        std::set<std::string> collapsed;
        Names rows;
        bool nothing;
    } cases[] = {
        {"irrigation",
         true,
         {},
         {"Greenhouses@0", "Greenhouse 1@1", "Irrigation check@2", "Orchard@0", "Block B@1",
          "Irrigation repair@2"},
         false},
        // collapsed areas count as open while filtering
        {"  IRRIGATION ",
         true,
         {farm.idOf("Greenhouses"), farm.idOf("Block B")},
         {"Greenhouses@0", "Greenhouse 1@1", "Irrigation check@2", "Orchard@0", "Block B@1",
          "Irrigation repair@2"},
         false},
        // an area whose own name matches comes without its tasks and sub-areas
        {"orchard", true, {}, {"Orchard@0"}, false},
        {"greenhouse", true, {}, {"Greenhouses@0", "Greenhouse 1@1", "Greenhouse 2@1"}, false},
        {"xyz", true, {}, {}, true},
        {"prune", false, {}, {}, true}, // areas only: task names do not match
        {"block", false, {}, {"Orchard@0", "Block A@1", "Block B@1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const TreeFilter filter = treeFilter(farm.state(), c.filter, c.includeTasks);
        EXPECT_TRUE(filter.active);
        // The same includeTasks value goes to both calls: the filter uses it to decide what can
        // match, and the walk to decide what is listed.
        EXPECT_EQ(describe(farm.state(), treeRows(farm.state(), filter, c.includeTasks, c.collapsed)),
                  c.rows);
        EXPECT_EQ(nothingMatches(filter), c.nothing);
    }
    // The message quotes the text with its surrounding blanks removed.
    EXPECT_EQ(nothingMatchesText(treeFilter(farm.state(), " xyz  ", true)), "Nothing matches \"xyz\".");
}

TEST(TreeRows, CollapsedAreasHideTheirSubtreeUntilASelectionReopensThem)
{
    testing::DemoFarm farm;
    const TreeFilter none = treeFilter(farm.state(), "", true);
    // Greenhouse 1 lies inside Greenhouses, so two of the collapsed areas are nested and the third
    // stands elsewhere.
    std::set<std::string> collapsed{farm.idOf("Greenhouses"), farm.idOf("Greenhouse 1"),
                                    farm.idOf("Packhouse")};
    const Names rows = describe(farm.state(), treeRows(farm.state(), none, true, collapsed));
    // A collapsed area keeps its own row, and the next row is already the following top-level
    // area.
    EXPECT_EQ(Names(rows.begin(), rows.begin() + 2), (Names{"Greenhouses@0", "Orchard@0"}));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Packhouse@0"), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Grading@1"), 0);

    // Takes both areas above the task out of the set and returns true because the set changed.
    // Packhouse is not above it and stays collapsed.
    EXPECT_TRUE(reopenAncestors(farm.state(), farm.idOf("Irrigation check"), collapsed));
    EXPECT_EQ(collapsed, std::set<std::string>{farm.idOf("Packhouse")});
    // No area above this task is collapsed, so nothing changes and the result is false.
    EXPECT_FALSE(reopenAncestors(farm.state(), farm.idOf("Fence repair"), collapsed));
}

TEST(TreeRows, ArchivedAreasAreNeverDrawnButCanHoldMatches)
{
    testing::DemoFarm farm;
    // Goes through the store, so the state read afterwards already has Block B archived.
    farm.store.emit({{"area.archived", farm.idOf("Block B"), Json{{"archived", true}}}});
    const FarmState& state = farm.state();
    const Names whole = describe(state, treeRows(state, treeFilter(state, "", true), true, {}));
    EXPECT_EQ(std::count(whole.begin(), whole.end(), "Block B@1"), 0);
    // An unarchived task under an archived area disappears along with it.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), "Thinning@2"), 0);

    // The match under the archived area keeps the text away but draws only
    // the unarchived ancestor.
    const TreeFilter filter = treeFilter(state, "irrigation repair", true);
    // The filter counts the hidden task as a match, so a caller would not show the "nothing
    // matches" text even though the row itself is missing.
    EXPECT_FALSE(nothingMatches(filter));
    EXPECT_EQ(describe(state, treeRows(state, filter, true, {})), Names{"Orchard@0"});
}

} // namespace
} // namespace ht
