/*
 * Tests working the planning board from the keyboard, in three stages. A table of key runs goes
 * through cursorKey, which changes the cursor and the selection in place, so each key starts from
 * what the one before it left. A small farm of three workers is then turned into board rows, from
 * which cursorCommand picks an action and cursorCellText a description. Last, replanBlock is
 * checked by the drafts it returns, written out as text in their order.
 */
#include "planning/board_fixture.h"

#include "planning/block_editing.h"
#include "planning/board_cursor.h"
#include "planning/board_view_model.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::Farm;
using test::monday;

// ---- Arrow keys: the cursor and the cell selection ---------------------------

struct KeyStep
{
    CursorMove move;
    // True moves the focus and keeps the anchor; false shrinks the selection to the one cell the
    // cursor lands on.
    bool shift;
};

// A run of keys with its start and its end. The state between the keys is not compared, so a step
// that matters by itself needs its own case.
struct CursorCase
{
    const char* name;
    // Row first, then third: rows run from 0 to 3 in these cases and thirds from 0 to 2.
    BoardCell start;
    // Without a value nothing is selected yet, and a first key with Shift anchors at the cell the
    // cursor is leaving.
    std::optional<CellSelection> before;
    std::vector<KeyStep> keys;
    BoardCell cursor;
    // Anchor, then focus, not sorted: {1, 1}, {1, 0} is a selection that runs to the left.
    CellSelection after;
};

class CursorKeys : public ::testing::TestWithParam<CursorCase>
{
};

TEST_P(CursorKeys, MoveTheCursorAndSelect)
{
    const CursorCase& c = GetParam();
    BoardSelection selection;
    selection.cellSelection = c.before;
    // Set before the first key of each case, so their clearing is also tested where an edge keeps
    // the cursor in place.
    selection.selectedBlock = "a1";
    selection.selectedRows = {"w0"};
    BoardCell cursor = c.start;
    // With 4 rows the last one is 3, which is where Down has to stop.
    for (const KeyStep& key : c.keys)
        cursorKey(selection, cursor, key.move, key.shift, 4);
    EXPECT_EQ(cursor, c.cursor);
    // Stops the test here when nothing is selected, since the next lines read through the
    // optional.
    ASSERT_TRUE(selection.cellSelection.has_value());
    EXPECT_EQ(selection.cellSelection->a, c.after.a) << "anchor";
    EXPECT_EQ(selection.cellSelection->b, c.after.b) << "focus";
    // A key press lets go of a pressed block and of selected rows.
    EXPECT_FALSE(selection.selectedBlock.has_value());
    EXPECT_TRUE(selection.selectedRows.empty());
}

// Lies away from the start cell of the case that uses it, so a leftover anchor or focus would
// show.
const CellSelection old{{3, 2}, {3, 2}};

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores. To trace one, ShiftBackOverTheAnchorShrinksAndTurns
// starts at {1, 1}: Right puts the focus on {1, 2}, the first Left brings it back onto the anchor,
// and the second carries it on to {1, 0}, while the anchor stays at {1, 1} throughout.
INSTANTIATE_TEST_SUITE_P(Board, CursorKeys,
                         ::testing::Values(CursorCase{"RightSelectsTheNextCell",
                                                      {0, 0},
                                                      std::nullopt,
                                                      {{CursorMove::Right, false}},
                                                      {0, 1},
                                                      {{0, 1}, {0, 1}}},
                                           CursorCase{"PlainKeyDropsTheOldSelection",
                                                      {1, 1},
                                                      old,
                                                      {{CursorMove::Down, false}},
                                                      {2, 1},
                                                      {{2, 1}, {2, 1}}},
                                           CursorCase{"LeftStopsAtTheFirstThird",
                                                      {0, 0},
                                                      std::nullopt,
                                                      {{CursorMove::Left, false}},
                                                      {0, 0},
                                                      {{0, 0}, {0, 0}}},
                                           CursorCase{"RightStopsAtTheLastThird",
                                                      {0, 2},
                                                      std::nullopt,
                                                      {{CursorMove::Right, false}},
                                                      {0, 2},
                                                      {{0, 2}, {0, 2}}},
                                           CursorCase{"UpStopsAtTheFirstRow",
                                                      {0, 1},
                                                      std::nullopt,
                                                      {{CursorMove::Up, false}},
                                                      {0, 1},
                                                      {{0, 1}, {0, 1}}},
                                           CursorCase{"DownStopsAtTheLastRow",
                                                      {3, 1},
                                                      std::nullopt,
                                                      {{CursorMove::Down, false}},
                                                      {3, 1},
                                                      {{3, 1}, {3, 1}}},
                                           CursorCase{"HomeAndEnd",
                                                      {2, 1},
                                                      std::nullopt,
                                                      {{CursorMove::End, false}, {CursorMove::Home, false}},
                                                      {2, 0},
                                                      {{2, 0}, {2, 0}}},
                                           CursorCase{"ShiftWithoutSelectionAnchorsAtTheOldCursor",
                                                      {1, 0},
                                                      std::nullopt,
                                                      {{CursorMove::Right, true}, {CursorMove::Down, true}},
                                                      {2, 1},
                                                      {{1, 0}, {2, 1}}},
                                           CursorCase{"ShiftKeepsAnExistingAnchor",
                                                      {1, 1},
                                                      CellSelection{{0, 0}, {1, 1}},
                                                      {{CursorMove::Down, true}},
                                                      {2, 1},
                                                      {{0, 0}, {2, 1}}},
                                           CursorCase{"ShiftEndGrowsToTheRowsEnd",
                                                      {1, 0},
                                                      std::nullopt,
                                                      {{CursorMove::End, true}},
                                                      {1, 2},
                                                      {{1, 0}, {1, 2}}},
                                           CursorCase{"ShiftBackOverTheAnchorShrinksAndTurns",
                                                      {1, 1},
                                                      std::nullopt,
                                                      {{CursorMove::Right, true},
                                                       {CursorMove::Left, true},
                                                       {CursorMove::Left, true}},
                                                      {1, 0},
                                                      {{1, 1}, {1, 0}}},
                                           CursorCase{"PlainKeyAfterShiftStartsAfresh",
                                                      {1, 0},
                                                      std::nullopt,
                                                      {{CursorMove::Down, true}, {CursorMove::Right, false}},
                                                      {2, 1},
                                                      {{2, 1}, {2, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With 0 rows there is no last row to stop at, and clamping to the row count less one would give
// -1. The cell comes back as it was passed in, its third included.
TEST(CursorKeys, AnEmptyBoardKeepsTheCursorAtTheOrigin)
{
    EXPECT_EQ(moveCursor({0, 1}, CursorMove::Down, 0), (BoardCell{0, 1}));
}

// ---- Enter, Space and F2 on a cell; what the cell says -----------------------------

// Rows: 0 Ann: T on 0–1 (a1) and U on 1 (a2, a second lane); 1 Bob: nothing,
// a 4.75 h day so third 2 is off; 2 Cat: sick all day.
class CursorCells : public ::testing::Test
{
protected:
    CursorCells()
    {
        // Thirds 0 and 1 last 2.5 and 2.25 hours, so Bob's 4.75 hours are used up by the end of
        // third 1 and leave 0 for third 2.
        farm.worker("w0", "Ann Dube").worker("w1", "Bob Kaya", 4.75).worker("w2", "Cat Moyo");
        farm.node("T", "Pruning").node("U", "Weeding");
        farm.alloc("a1", monday, "w0", "T", {0, 1}).alloc("a2", monday, "w0", "U", {1});
        farm.mark(monday, "w2", "sick");
    }
    // Builds the row from the farm as it is at the time of the call, so changes a test makes to
    // the farm beforehand are included. The index follows the order of the workers above, and one
    // out of range throws.
    BoardRow row(int index, bool editable = true) const
    {
        PlanningDay day = buildPlanningDay(farm.s, monday, clock);
        // Copied out, because the day ends with this call.
        BoardRow r = day.rows.at(std::size_t(index));
        // The closed variant keeps the worker and the allocations of the row just built and passes
        // false where the row is made editable.
        if (!editable)
            r = buildBoardRow(farm.s, monday, r.workerId, index, r.allocations, false, monday);
        return r;
    }
    Farm farm;
    // Fixed, so the results do not depend on the day the tests are run.
    FixedClock clock = test::clockOn(2025, 8, 4);
};

// After the row and the third, the arguments say whether the day is open, which block is selected
// and whether the key was F2. A selected block under the cursor wins over the lane order: on Ann's
// third 1, Enter selects a1 when nothing is selected, but re-plans a2 when a2 is.
TEST_F(CursorCells, EnterActsOnWhatIsUnderTheCursor)
{
    using K = CursorCommand::Kind;
    const std::optional<std::string> none;
    // An empty third opens its picker; a closed day offers none.
    EXPECT_EQ(cursorCommand(row(1), 0, true, none, false), (CursorCommand{K::OpenPicker, {}}));
    // A default command means that the key does nothing.
    EXPECT_EQ(cursorCommand(row(1, false), 0, false, none, false), CursorCommand{});
    // A third with 0 hours and an absent row take nothing.
    EXPECT_EQ(cursorCommand(row(1), 2, true, none, false), CursorCommand{});
    EXPECT_EQ(cursorCommand(row(2), 0, true, none, false), CursorCommand{});
    // A block is selected first; where lanes share the third, the top one.
    EXPECT_EQ(cursorCommand(row(0), 1, true, none, false), (CursorCommand{K::SelectBlock, "a1"}));
    // Enter on the selected block, or F2, re-plans it; F2 alone selects nothing.
    EXPECT_EQ(cursorCommand(row(0), 1, true, std::string("a2"), false), (CursorCommand{K::Replan, "a2"}));
    EXPECT_EQ(cursorCommand(row(0), 0, true, std::string("a1"), true), (CursorCommand{K::Replan, "a1"}));
    EXPECT_EQ(cursorCommand(row(0), 0, true, none, true), CursorCommand{});
    // A closed day refuses even F2 on the selected block, which re-plans it when the day is open.
    EXPECT_EQ(cursorCommand(row(0), 0, false, std::string("a1"), true), CursorCommand{});
}

TEST_F(CursorCells, TheCellTellsWorkerThirdAndPlan)
{
    // Each plan is given with the hours of its whole block, not those of the third under the
    // cursor: Pruning covers thirds 0 and 1, so 2.5 and 2.25 make 4.75.
    EXPECT_EQ(cursorCellText(row(0), 1), "Ann Dube, Tea → lunch 09:45–12:00: Pruning 4.75 h; Weeding 2.25 h");
    EXPECT_EQ(cursorCellText(row(1), 0), "Bob Kaya, Start → tea 07:00–09:30: nothing planned");
    // A third without hours starts and ends at the same time and reads as off, which keeps it
    // apart from an open third with nothing planned.
    EXPECT_EQ(cursorCellText(row(1), 2), "Bob Kaya, Lunch → end 12:45–12:45: off");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and leaves whatever follows Sick unchecked.
    EXPECT_EQ(cursorCellText(row(2), 0).rfind("Cat Moyo, Start → tea 07:00–09:30: Sick", 0), 0u);
}

// ---- Re-planning a block -----------------------------------------------------------

TEST_F(CursorCells, ReplanPutsTheNewNodeOnTheBlocksThirds)
{
    // Onto a node the worker does not hold: a new allocation, the old one removed.
    auto drafts = replanBlock(farm.s, monday, "a1", "V", clock);
    // The call returns drafts and leaves the farm as it was, so the next one still finds a1 on T.
    auto lines = test::describe(drafts, monday);
    EXPECT_EQ(lines, (std::vector<std::string>{"new1 planned w0 V [0,1]", "a1 removed"}));

    // Onto a node the worker holds already: merged into that allocation.
    lines = test::describe(replanBlock(farm.s, monday, "a1", "U", clock), monday);
    // a2 held third 1 and gains third 0 from a1; it keeps its own id, so no new allocation
    // appears.
    EXPECT_EQ(lines, (std::vector<std::string>{"a2 planned w0 U [0,1]", "a1 removed"}));

    // Recorded hours are kept on the old allocation, which only gives up its thirds.
    farm.alloc("a1", monday, "w0", "T", {0, 1}, 2.5, "carry");
    // Adding a1 again under the same id has replaced it, now with 2.5 hours recorded, so the
    // second draft is a plan with no thirds where the earlier calls gave a removal.
    lines = test::describe(replanBlock(farm.s, monday, "a1", "V", clock), monday);
    EXPECT_EQ(lines, (std::vector<std::string>{"new1 planned w0 V [0,1]", "a1 planned w0 T []"}));

    // The same node, or a block that is gone: nothing.
    EXPECT_TRUE(replanBlock(farm.s, monday, "a1", "T", clock).empty());
    EXPECT_TRUE(replanBlock(farm.s, monday, "gone", "V", clock).empty());
}

} // namespace
} // namespace ht
