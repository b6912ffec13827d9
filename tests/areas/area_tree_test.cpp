/*
 * Checks walks through the tree of areas and tasks, the colours given to nodes, the summing of
 * actual hours and the initials of names. States are built by applying events in order, either
 * from the demo drafts or one by one through apply(), and the queries then read the result. The
 * tree tests cover paths, archived areas, parent loops and missing parents. RollupTest shares one
 * small tree whose bookings each test adds through book(); the queries by date pick the
 * allocations that rollupActuals sums, and areaRollup does the same for a subtree.
 */
#include "areas/area_tree.h"

#include "demo/demo_seed.h"
#include "log/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace ht {
namespace {

using namespace std::chrono;

// Taking the payload by value lets the tests write it as a braced list, which becomes a Json
// object at the call.
void apply(FarmState& state, const std::string& type, const std::string& id, Json payload)
{
    applyEvent(state, type, id, payload);
}

// Folds the demo drafts in their order into an empty state. The clock is fixed so that the drafts
// do not depend on the day the test runs.
FarmState demoFarm()
{
    const FixedClock clock(1'750'000'000'000, 2025y / June / 4d);
    FarmState state = emptyFarmState();
    for (const EventDraft& draft : demoFarmDrafts(clock))
        applyEvent(state, draft.type, draft.entityId, draft.payload);
    return state;
}

// The tests know the demo nodes by name rather than by id. Returns the first match as a pointer
// into `state`, or null, so check it before use where a name may be missing.
const Node* byName(const FarmState& state, std::string_view name)
{
    for (const auto& [id, node] : state.nodes)
        if (node.name == name)
            return &node;
    return nullptr;
}

std::vector<std::string> names(const std::vector<const Node*>& nodes)
{
    std::vector<std::string> out;
    for (const Node* node : nodes)
        out.push_back(node->name);
    return out;
}

// A snapshot of node id to colour for every node in the state, archived ones included, to compare
// before and after an event.
std::map<std::string, std::string> allColours(const FarmState& state)
{
    std::map<std::string, std::string> colours;
    for (const std::string& id : state.nodeOrder)
        colours[id] = areaColour(state, id);
    return colours;
}

TEST(AreaTree, DemoFarmTopLevelAreasAndColours)
{
    FarmState state = demoFarm();
    using Names = std::vector<std::string>;
    // The order is part of the check, since a top-level area's place decides its colour.
    EXPECT_EQ(names(childrenOf(state, std::nullopt, "area")),
              (Names{"Greenhouses", "Orchard", "Packhouse", "Infrastructure", "Farm general"}));
    EXPECT_TRUE(childrenOf(state, std::nullopt, "task").empty());

    const Node* orchard = byName(state, "Orchard");
    const Node* blockA = byName(state, "Block A");
    const Node* pruning = byName(state, "Pruning");
    ASSERT_TRUE(orchard && blockA && pruning);
    EXPECT_EQ(names(childrenOf(state, orchard->id)), (Names{"Block A", "Block B"}));
    EXPECT_EQ(names(childrenOf(state, blockA->id, "task")), (Names{"Pruning", "Weeding", "Spray programme"}));
    EXPECT_EQ(pathLabel(state, pruning->id), "Orchard – Block A – Pruning");
    EXPECT_EQ(pathLabel(state, orchard->id), "Orchard");
    // An unknown id gives a dash instead of an empty label.
    EXPECT_EQ(pathLabel(state, "task-missing"), "—");

    // Every node wears its top-level area's colour, by that area's place.
    EXPECT_EQ(areaColour(state, pruning->id), "#b5822a");
    EXPECT_EQ(areaColour(state, byName(state, "Yard tidy")->id), "#12968c");
    EXPECT_EQ(areaColour(state, byName(state, "Greenhouse 2")->id), "#2b7540");

    // Archiving a top-level area hides it but changes nobody's colour.
    const auto before = allColours(state);
    // Greenhouses is the first area on purpose: if places were counted over visible areas only,
    // Orchard would move from second to first and every colour after it would shift.
    apply(state, "area.archived", byName(state, "Greenhouses")->id, {{"archived", true}});
    EXPECT_EQ(childrenOf(state, std::nullopt, "area").size(), 4u);
    EXPECT_EQ(allColours(state), before);

    // The ninth top-level area comes round to the first colour again.
    for (int i = 6; i <= 9; ++i)
        apply(state, "area.added", "area-" + std::to_string(i), {{"parentId", nullptr}, {"name", "Extra"}});
    // The demo has five top-level areas and the loop adds four, so area-9 is the ninth and takes
    // the first of eight colours. The archived Greenhouses still holds its place; without it
    // area-9 would be eighth and get area-8's colour.
    apply(state, "task.added", "task-under-9", {{"parentId", "area-9"}, {"name", "Job"}});
    EXPECT_EQ(areaColour(state, "area-8"), "#b04a78");
    EXPECT_EQ(areaColour(state, "area-9"), "#2b7540");
    EXPECT_EQ(areaColour(state, "task-under-9"), "#2b7540");
}

TEST(AreaTree, MissingNodesAndParentLoops)
{
    FarmState state = emptyFarmState();
    // area-b does not exist yet when area-a names it as parent. The event is applied all the same,
    // which is how a loop can come about.
    apply(state, "area.added", "area-a", {{"parentId", "area-b"}, {"name", "A"}});
    apply(state, "area.added", "area-b", {{"parentId", "area-a"}, {"name", "B"}});
    apply(state, "area.added", "area-c", {{"parentId", "area-gone"}, {"name", "C"}});
    apply(state, "task.added", "task-d", {{"parentId", "area-c"}, {"name", "D"}});
    apply(state, "area.added", "area-self", {{"parentId", "area-self"}, {"name", "Self"}});

    // A loop ends the walk before a node already collected (or the node itself).
    EXPECT_EQ(names(ancestorsOf(state, "area-a")), std::vector<std::string>{"B"});
    // From A the walk goes up to B, whose parent is A again, and stops there; the label shows each
    // node once.
    EXPECT_EQ(pathLabel(state, "area-a"), "B – A");
    EXPECT_TRUE(ancestorsOf(state, "area-self").empty());
    // The walk down must end on a loop as well. The set holds the starting node itself.
    EXPECT_EQ(descendantSet(state, "area-a"), (std::unordered_set<std::string>{"area-a", "area-b"}));
    EXPECT_EQ(areaColour(state, "area-a"), "#2b7540");

    // A missing parent ends the walk: the path begins below the gap.
    EXPECT_EQ(pathLabel(state, "task-d"), "C – D");
    // The missing parent gets no placeholder among the ancestors.
    EXPECT_TRUE(ancestorsOf(state, "area-c").empty());
    EXPECT_TRUE(ancestorsOf(state, "nothing").empty());
    // The starting id is put in the set even when no node has it, so callers cannot take a
    // non-empty set as proof that the node exists.
    EXPECT_EQ(descendantSet(state, "nothing"), std::unordered_set<std::string>{"nothing"});
    // An id that is no node falls back to a colour hashed from its text. The next line pins the
    // actual colour, so a change to the hash cannot pass unnoticed.
    EXPECT_EQ(areaColour(state, "wrk-lx8kuby8-1"), colourForText("wrk-lx8kuby8-1"));
    EXPECT_EQ(areaColour(state, "wrk-lx8kuby8-1"), "#12968c");
}

// The unit matters for text outside ASCII: é is two bytes in UTF-8 but one UTF-16 unit, 233. That
// leaves 1 when divided by the eight colours, and é has the colour of the second top-level area.
// Hashing bytes would give such names other colours.
TEST(AreaTree, ColourHashRunsOverUtf16Units)
{
    const struct
    {
        const char* text;
        const char* colour;
    } cases[] = {
        {"abc", "#4671c4"},  {"", "#2b7540"}, {"é", "#b5822a"}, // one unit, 233
        {"😀", "#bc5b2e"},                                       // a surrogate pair
        {"\xff", "#96458f"},                                    // a malformed byte counts as U+FFFD (65533)
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourForText(c.text), c.colour) << c.text;
    // The tint is the colour itself with two more hex digits appended.
    EXPECT_EQ(tint("#2b7540"), "#2b75402b");
}

// Root ─ Field (task Dig, archived task Old, area Sub ─ task Deep, archived area Gone ─ task Lost)
class RollupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Lost is not archived itself, only its parent Gone is; Old is archived directly. Empty
        // never gets a booking, and Other is a second top-level area outside Root's subtree.
        apply(state, "area.added", "root", {{"parentId", nullptr}, {"name", "Root"}});
        apply(state, "task.added", "dig", {{"parentId", "root"}, {"name", "Dig"}});
        apply(state, "task.added", "old", {{"parentId", "root"}, {"name", "Old"}});
        apply(state, "area.added", "sub", {{"parentId", "root"}, {"name", "Sub"}});
        apply(state, "task.added", "deep", {{"parentId", "sub"}, {"name", "Deep"}});
        apply(state, "area.added", "gone", {{"parentId", "root"}, {"name", "Gone"}});
        apply(state, "task.added", "lost", {{"parentId", "gone"}, {"name", "Lost"}});
        apply(state, "task.added", "empty", {{"parentId", "root"}, {"name", "Empty"}});
        apply(state, "area.added", "other", {{"parentId", nullptr}, {"name", "Other"}});
        apply(state, "task.archived", "old", {{"archived", true}});
        apply(state, "area.archived", "gone", {{"archived", true}});
    }

    // Plans an allocation and, if `actual` has a value, records its hours in a second event.
    // Passing {} leaves it planned only, which is not the same as 0, a booking closed out with no
    // work done.
    void book(const std::string& id, const std::string& date, const std::string& worker,
              const std::string& node, std::optional<double> actual)
    {
        apply(state, "alloc.planned", id,
              {{"date", date}, {"workerId", worker}, {"nodeId", node}, {"thirds", {0}}});
        if (actual)
            apply(state, "alloc.actual", id, {{"hours", *actual}});
    }

    // gtest builds a new fixture for each test, so bookings do not carry over from one to the
    // next.
    FarmState state = emptyFarmState();
};

TEST_F(RollupTest, CountingRule)
{
    book("a1", "2025-06-02", "w1", "dig", 3);
    book("a2", "2025-06-02", "w1", "dig", 2);  // same worker, same day
    book("a3", "2025-06-03", "w2", "dig", 0);  // closed out at 0
    book("a4", "2025-06-04", "w3", "dig", {}); // planned only
    book("a5", "2025-06-05", "w2", "dig", -1); // not 0, so it counts

    EXPECT_FALSE(countsActual(*state.allocations.find("a3")));
    EXPECT_FALSE(countsActual(*state.allocations.find("a4")));
    // 3 + 2 = 5 hours, but one worker and one day: both are counted as distinct values, not per
    // allocation.
    EXPECT_EQ(rollupActuals(allocationsInRange(state, "2025-06-02", "2025-06-02")), (ActualsRollup{5, 1, 1}));
    EXPECT_EQ(rollupActuals(allocationsInRange(state, "2025-06-03", "2025-06-04")), (ActualsRollup{0, 0, 0}));
    // 3 + 2 + 0 - 1 = 4 hours. The workers are w1 and w2, the days 2 and 5 June; the zero on the
    // 3rd and the plan on the 4th add neither a worker nor a day.
    EXPECT_EQ(rollupActuals(allocationsInRange(state, "2025-06-01", "2025-06-30")), (ActualsRollup{4, 2, 2}));
    EXPECT_EQ(rollupActuals({}), (ActualsRollup{0, 0, 0}));
}

TEST_F(RollupTest, DateAndWorkerQueriesKeepAllocationOrder)
{
    // The ids, dates and workers are deliberately out of order, so that a result sorted by any of
    // them would differ from the order of planning.
    book("b", "2025-06-03", "w2", "dig", {});
    book("a", "2025-06-03", "w1", "dig", {});
    book("c", "2025-06-04", "w1", "dig", {});
    book("d", "2025-06-02", "w1", "dig", {});
    auto ids = [](const std::vector<const Allocation*>& list) {
        std::vector<std::string> out;
        for (const Allocation* a : list)
            out.push_back(a->id);
        return out;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(allocationsOnDate(state, "2025-06-03")), (Ids{"b", "a"}));
    EXPECT_EQ(ids(allocationsOnDate(state, "2025-06-03", "w1")), (Ids{"a"}));
    // Both ends of the range are included; "d" on the 2nd falls just before it.
    EXPECT_EQ(ids(allocationsInRange(state, "2025-06-03", "2025-06-04")), (Ids{"b", "a", "c"}));
    EXPECT_EQ(ids(allocationsInRange(state, "2025-06-04", "2025-06-04")), (Ids{"c"}));
    // A range whose start lies after its end matches nothing.
    EXPECT_TRUE(allocationsInRange(state, "2025-06-05", "2025-06-01").empty());

    // Removed and planned again: it goes to the end.
    apply(state, "alloc.removed", "b", Json::object());
    book("b", "2025-06-03", "w2", "dig", {});
    EXPECT_EQ(ids(allocationsOnDate(state, "2025-06-03")), (Ids{"a", "b"}));
}

TEST_F(RollupTest, AreaRollupLinesAndTotals)
{
    book("on-root", "2025-06-02", "w1", "root", 1.5);
    book("on-dig", "2025-06-02", "w2", "dig", 4);
    book("on-dig-zero", "2025-06-03", "w3", "dig", 0);
    book("on-old", "2025-06-03", "w1", "old", 2); // archived task
    book("on-deep", "2025-06-04", "w1", "deep", 3);
    book("on-lost", "2025-06-04", "w2", "lost", 1);   // under an archived area
    book("on-other", "2025-06-02", "w4", "other", 9); // outside the subtree
    book("late", "2025-07-01", "w1", "dig", 5);       // outside the range

    // The total takes 1.5 + 4 + 2 + 3 + 1 = 11.5, with Old and Lost included. The workers are w1
    // and w2, since w3 only has a zero, and the days are 2, 3 and 4 June.
    const AreaRollup r = areaRollup(state, "root", "2025-06-01", "2025-06-30");
    EXPECT_EQ(r.areaId, "root");
    EXPECT_EQ(r.name, "Root");
    EXPECT_DOUBLE_EQ(r.hours, 11.5);
    EXPECT_EQ(r.workers, 2);
    EXPECT_EQ(r.days, 3);
    // Archived children add to the total but get no line: the lines show 1.5 + 4 + 3 = 8.5, and
    // the other 3 hours lie on Old and Lost. Empty has no hours and so no line either. The area's
    // own bookings come first.
    ASSERT_EQ(r.taskLines.size(), 2u);
    EXPECT_EQ(r.taskLines[0], (TaskLine{"root", "Booked on the area itself", 1.5, 1}));
    EXPECT_EQ(r.taskLines[1], (TaskLine{"dig", "Dig", 4, 1}));
    ASSERT_EQ(r.childAreas.size(), 1u);
    EXPECT_EQ(r.childAreas[0], (ChildAreaLine{"sub", "Sub", 3, 1, 1}));

    // An area whose only hours lie on itself: the own line alone.
    const AreaRollup other = areaRollup(state, "other", "2025-06-02", "2025-06-02");
    ASSERT_EQ(other.taskLines.size(), 1u);
    EXPECT_EQ(other.taskLines[0].name, "Booked on the area itself");
    EXPECT_TRUE(other.childAreas.empty());

    // An unknown area yields an empty result under the dash that pathLabel also uses, so no check
    // is needed before the call.
    const AreaRollup missing = areaRollup(state, "nowhere", "2025-06-01", "2025-06-30");
    EXPECT_EQ(missing.name, "—");
    EXPECT_EQ(missing.hours, 0);
    EXPECT_TRUE(missing.taskLines.empty());

    // The subtree includes archived nodes and everything below them.
    const auto set = descendantSet(state, "root");
    for (const char* id : {"root", "dig", "old", "sub", "deep", "gone", "lost", "empty"})
        EXPECT_TRUE(set.contains(id)) << id;
    EXPECT_FALSE(set.contains("other"));
    // A task has nothing below it, so its set is the task alone.
    EXPECT_EQ(descendantSet(state, "dig"), std::unordered_set<std::string>{"dig"});
}

// Words are split at runs of white space and the letters upper-cased. The second word counts, not
// the last: "Gerrit van Rooyen" gives GV. Letters are whole characters, not bytes, as the accented
// and Cyrillic names show.
TEST(Initials, FirstLettersOfTheFirstTwoWords)
{
    const struct
    {
        const char* name;
        // Where an expected text has a D after a hex escape, the literal is split in two; in one
        // piece, D would be read as a further hex digit of \x89.
        const char* expected;
    } cases[] = {
        {"Martha Jacobs", "MJ"},
        {"Gerrit van Rooyen", "GV"},
        {"Palesa", "P"},
        {"  lucas \t  masilela  ", "LM"},
        {"", ""},
        {" \t\n ", ""},
        {"\xC3\xA9lise dupont", "\xC3\x89"
                                "D"},                        // é → É
        {"\xC2\xA0nandi\xC2\xA0hlongwane", "NH"},            // no-break spaces separate words
        {"\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0 k", "\xD0\x90K"}, // Cyrillic а → А
    };
    // The quotes in the message make names of nothing but white space visible.
    for (const auto& c : cases)
        EXPECT_EQ(initials(c.name), c.expected) << "name: '" << c.name << "'";
}

} // namespace
} // namespace ht
