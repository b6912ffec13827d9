/*
 * Checks what copying, pasting and clearing on the planning board produce. Copying turns a
 * selection into a BoardClipboard, which holds nodes, row offsets and thirds but no workers or
 * allocation ids; pasting and clearing turn a selection into event drafts, which describe writes
 * as short lines. The drafts are not applied, so calls that follow each other in a test start from
 * the same farm state. The helpers build the day afresh, so changes made to the farm between calls
 * count.
 */
#include "planning/board_fixture.h"

#include "planning/clipboard.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::describe;
using test::Farm;
using test::monday;
using Lines = std::vector<std::string>;

class ClipboardTest : public ::testing::Test
{
protected:
    ClipboardTest() { farm.worker("w0", "Ann").worker("w1", "Bob").worker("w2", "Cat").worker("w3", "Dan"); }

    static BoardSelection cells(BoardCell a, BoardCell b)
    {
        BoardSelection sel;
        sel.cellSelection = CellSelection{a, b};
        return sel;
    }
    static BoardSelection block(const std::string& id, BoardCell at)
    {
        BoardSelection sel = cells(at, at);
        sel.selectedBlock = id;
        return sel;
    }
    PlanningDay day() const { return buildPlanningDay(farm.s, monday, clock); }
    std::optional<BoardClipboard> copy(const BoardSelection& sel)
    {
        std::optional<BoardClipboard> clipboard;
        copySelection(farm.s, day(), sel, clipboard);
        return clipboard;
    }
    // Fresh ids are numbered in order of appearance, so the expected lines also fix the order of
    // the drafts.
    Lines paste(const BoardSelection& sel, const std::optional<BoardClipboard>& clipboard)
    {
        return describe(pasteClipboard(farm.s, day(), sel, clipboard, clock), monday);
    }
    Lines clear(const BoardSelection& sel) { return describe(clearSelection(farm.s, day(), sel), monday); }

    Farm farm;
    FixedClock clock = test::clockOn(2025, 8, 4);
};

TEST_F(ClipboardTest, OneCellPastedDownThreeRows)
{
    farm.alloc("a1", monday, "w0", "T", {1}).alloc("b1", monday, "w1", "U", {1});
    const auto clipboard = copy(cells({0, 1}, {0, 1}));
    ASSERT_TRUE(clipboard);
    // The clipboard holds the first third copied, the height in rows, the width in thirds, then
    // the items. An item's thirds are those of the source, so a paste at third t moves them by t
    // less the first number.
    EXPECT_EQ(*clipboard, (BoardClipboard{1, 1, 1, {{0, "T", {1}}}}));
    // Pasting over the source plans a1 again rather than making a second allocation of T, and b1
    // goes because its only third is overwritten.
    EXPECT_EQ(paste(cells({0, 1}, {2, 1}), clipboard),
              (Lines{"a1 planned w0 T [1]", "new1 planned w1 T [1]", "b1 removed", "new2 planned w2 T [1]"}));
}

TEST_F(ClipboardTest, TwoRowsIntoThreeLandOnce)
{
    farm.alloc("a1", monday, "w0", "T", {0}).alloc("b1", monday, "w1", "U", {0});
    farm.alloc("c1", monday, "w2", "V", {0}).alloc("d1", monday, "w3", "W", {0});
    // The copy is taken before anything is pasted, so Bob's U can land on Cat although T replaces
    // it in Bob's own row.
    const auto clipboard = copy(cells({0, 0}, {1, 0}));
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(*clipboard, (BoardClipboard{0, 2, 1, {{0, "T", {0}}, {1, "U", {0}}}}));
    // Rows 1–3 are not a multiple of two rows: one copy, and Dan's row is left alone.
    EXPECT_EQ(paste(cells({1, 0}, {3, 0}), clipboard),
              (Lines{"new1 planned w1 T [0]", "b1 removed", "new2 planned w2 U [0]", "c1 removed"}));
}

TEST_F(ClipboardTest, RectanglesThatAreNoMultipleTakeOneCopy)
{
    farm.worker("w4", "Eve").worker("w5", "Fay");
    farm.alloc("a1", monday, "w0", "T", {0}).alloc("b1", monday, "w1", "U", {0});
    const std::optional<BoardClipboard> twoRows = BoardClipboard{0, 2, 1, {{0, "T", {0}}, {1, "U", {0}}}};
    // Five rows under a two-row copy: one copy, not two; Cat to Fay are left alone.
    EXPECT_EQ(paste(cells({0, 0}, {4, 0}), twoRows), (Lines{"a1 planned w0 T [0]", "b1 planned w1 U [0]"}));
    // Three thirds under a two-third copy: one copy, and third 2 is not cleared.
    farm.alloc("c1", monday, "w2", "V", {2});
    const std::optional<BoardClipboard> twoThirds = BoardClipboard{0, 1, 2, {{0, "T", {0, 1}}}};
    EXPECT_EQ(paste(cells({2, 0}, {2, 2}), twoThirds), (Lines{"new1 planned w2 T [0,1]"}));
}

TEST_F(ClipboardTest, WrittenThirdsAreAscendingWhateverTheStoredOrder)
{
    // An imported allocation may hold its thirds in any order.
    farm.alloc("a1", monday, "w0", "T", {2, 1, 0}).alloc("b1", monday, "w1", "V", {2, 0, 1});
    farm.alloc("c1", monday, "w2", "W", {2, 1});
    BoardSelection rows;
    rows.selectedRows = {"w0", "w1"};
    // No cell is selected, so the paste keeps the clipboard's own third 0. Ann's T loses that
    // third and the remaining {2, 1} is written as [1,2]; Cat's row is not selected and stays as
    // it is.
    const std::optional<BoardClipboard> other = BoardClipboard{0, 1, 1, {{0, "U", {0}}}};
    EXPECT_EQ(paste(rows, other), (Lines{"new1 planned w0 U [0]", "a1 planned w0 T [1,2]",
                                         "new2 planned w1 U [0]", "b1 planned w1 V [1,2]"}));
    // Bob already has V: clearing third 0 leaves {2, 1}, the pasted 0 joins them, and a single
    // draft says [0,1,2].
    const std::optional<BoardClipboard> same = BoardClipboard{0, 1, 1, {{0, "V", {0}}}};
    EXPECT_EQ(paste(rows, same),
              (Lines{"new1 planned w0 V [0]", "a1 planned w0 T [1,2]", "b1 planned w1 V [0,1,2]"}));
}

TEST_F(ClipboardTest, ThirdsZeroToOnePastedAtThirdTwoKeepOnlyTheFirst)
{
    farm.alloc("a1", monday, "w0", "T", {0, 1});
    farm.alloc("b1", monday, "w1", "U", {2}, 1.5).alloc("b2", monday, "w1", "W", {0});
    // The press was on third 1, but the clipboard begins at the block's first third. Pasted at
    // third 2, thirds 0 and 1 move to 2 and 3, and 3 lies past the end of the day and is dropped.
    const auto clipboard = copy(block("a1", {0, 1}));
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(*clipboard, (BoardClipboard{0, 1, 2, {{0, "T", {0, 1}}}}));
    // U was closed out: it keeps its hours without thirds; W on third 0 is outside the paste.
    EXPECT_EQ(paste(cells({1, 2}, {1, 2}), clipboard),
              (Lines{"new1 planned w1 T [2]", "b1 planned w1 U []"}));
}

TEST_F(ClipboardTest, SelectedRowsWithoutRectangleEachGetTheWholeClipboard)
{
    farm.alloc("a1", monday, "w0", "T", {1}).alloc("a2", monday, "w0", "U", {2});
    farm.alloc("b1", monday, "w1", "V", {1, 2}).alloc("b2", monday, "w1", "X", {0});
    farm.alloc("c1", monday, "w2", "U", {0});
    const auto clipboard = copy(cells({0, 1}, {0, 2}));
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(*clipboard, (BoardClipboard{1, 1, 2, {{0, "T", {1}}, {0, "U", {2}}}}));

    BoardSelection rows;
    // Drafts follow the order in which the rows were selected, not that of the board. Each row
    // takes the clipboard at its own thirds 1 and 2, which removes b1 there and leaves Bob's X on
    // 0 untouched.
    rows.selectedRows = {"w3", "w1", "w2"};
    EXPECT_EQ(paste(rows, clipboard),
              (Lines{
                  "new1 planned w3 T [1]", "new2 planned w3 U [2]", "new3 planned w1 T [1]",
                  "new4 planned w1 U [2]", "b1 removed", "new5 planned w2 T [1]",
                  "c1 planned w2 U [0,2]", // merged with what Cat kept
              }));
}

TEST_F(ClipboardTest, ExactMultiplesAreTiledIntoOneAllocationPerNode)
{
    farm.alloc("a1", monday, "w0", "T", {0});
    const auto clipboard = copy(cells({0, 0}, {0, 0}));
    // A one-cell copy fits two rows by three thirds six times. Each further copy in a row adds its
    // third to the allocation just made, so the same id is planned three times with a growing
    // list.
    EXPECT_EQ(paste(cells({2, 0}, {3, 2}), clipboard), (Lines{
                                                           "new1 planned w2 T [0]",
                                                           "new1 planned w2 T [0,1]",
                                                           "new1 planned w2 T [0,1,2]",
                                                           "new2 planned w3 T [0]",
                                                           "new2 planned w3 T [0,1]",
                                                           "new2 planned w3 T [0,1,2]",
                                                       }));
    // Rows below the last visible one are not written.
    EXPECT_EQ(paste(cells({3, 0}, {4, 0}), clipboard), (Lines{"new1 planned w3 T [0]"}));
}

TEST_F(ClipboardTest, PasteClearsEveryAllocationOfANodeInTheClearedThirds)
{
    // Two allocations of one node in a row (left by a move): the paste merges
    // into the later one, and the earlier one must not survive in the cleared third.
    farm.alloc("E", monday, "w1", "T", {1}).alloc("L", monday, "w1", "T", {2});
    const std::optional<BoardClipboard> clipboard = BoardClipboard{0, 1, 1, {{0, "U", {0}}}};
    EXPECT_EQ(paste(cells({1, 1}, {1, 1}), clipboard),
              (Lines{"new1 planned w1 U [1]", "L planned w1 T [2]", "E removed"}));
    // Pasting the node itself merges into the later allocation.
    const std::optional<BoardClipboard> same = BoardClipboard{1, 1, 1, {{0, "T", {1}}}};
    EXPECT_EQ(paste(cells({1, 1}, {1, 1}), same), (Lines{"L planned w1 T [1,2]", "E removed"}));
}

TEST_F(ClipboardTest, ClearEmptiesWholeBlocksAndKeepsBookedHours)
{
    farm.alloc("a1", monday, "w0", "T", {0, 1, 2});
    farm.alloc("b1", monday, "w1", "V", {0, 2});
    farm.alloc("c1", monday, "w2", "U", {1}, 0.0).alloc("c2", monday, "w2", "W", {2});
    struct Case
    {
        const char* name;
        BoardSelection selection;
        Lines drafts;
    };
    // Clearing works on the widened rectangle, so third 1 of a1 takes the whole block, while b1
    // loses only the touched piece unless it is selected as a block. Recorded hours, even 0, keep
    // an allocation alive without thirds; c2 has none and is removed.
    const Case cases[] = {
        {"third 1 of a 0–2 block", cells({0, 1}, {0, 1}), {"a1 removed"}},
        {"one piece of a split allocation", cells({1, 0}, {1, 0}), {"b1 planned w1 V [2]"}},
        {"the split allocation as a block", block("b1", {1, 0}), {"b1 removed"}},
        {"closed out at 0 h stays", cells({2, 1}, {2, 2}), {"c1 planned w2 U []", "c2 removed"}},
        {"nothing selected", BoardSelection{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clear(c.selection), c.drafts) << c.name;
}

TEST_F(ClipboardTest, ClosedDayCopiesButNeitherClearsNorPastes)
{
    farm.alloc("a1", monday, "w0", "T", {0});
    // With all four rows closed the day is no longer editable; the assertion below stops the test
    // if that premise fails.
    for (const char* w : {"w0", "w1", "w2", "w3"})
        farm.close(monday, w);
    ASSERT_FALSE(day().editable);
    const BoardSelection sel = cells({0, 0}, {0, 0});
    const auto clipboard = copy(sel); // cut: copy, then clear
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->items.size(), 1u);
    EXPECT_TRUE(clear(sel).empty());
    EXPECT_TRUE(paste(cells({1, 0}, {1, 0}), clipboard).empty());
}

TEST_F(ClipboardTest, CopyKeepsTheOldClipboardWhenNothingIsCopied)
{
    farm.alloc("a1", monday, "w0", "T", {0});
    std::optional<BoardClipboard> clipboard = BoardClipboard{2, 1, 1, {{0, "X", {2}}}};
    const auto before = clipboard;
    // Dan's row is empty on these thirds: the call returns false and must leave the earlier
    // clipboard in place.
    EXPECT_FALSE(copySelection(farm.s, day(), cells({3, 1}, {3, 2}), clipboard));
    EXPECT_FALSE(copySelection(farm.s, day(), BoardSelection{}, clipboard));
    EXPECT_EQ(clipboard, before);
    EXPECT_EQ(clipboardFooterText(clipboard, "Ctrl+V"),
              "· 1 block on the clipboard — select a cell and Ctrl+V, any day");
    EXPECT_TRUE(copySelection(farm.s, day(), cells({0, 0}, {1, 0}), clipboard));
    // Bob's empty row still counts in the height of 2, though only Ann's block is an item.
    EXPECT_EQ(*clipboard, (BoardClipboard{0, 2, 1, {{0, "T", {0}}}}));
    EXPECT_EQ(clipboardFooterText(std::nullopt, "Ctrl+V"), "");
}

TEST_F(ClipboardTest, ClipboardOutlivesTheWorkerItCameFrom)
{
    farm.alloc("a1", monday, "w0", "T", {1});
    const auto clipboard = copy(cells({0, 1}, {0, 1}));
    farm.s.workers.find("w0")->archived = true; // rows are now Bob, Cat, Dan
    // Row 0 of the day built here is Bob, so the same cells as in the copy now mean another
    // worker.
    EXPECT_EQ(paste(cells({0, 1}, {0, 1}), clipboard), (Lines{"new1 planned w1 T [1]"}));
}

} // namespace
} // namespace ht
