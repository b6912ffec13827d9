/*
 * Checks how presses, drags and keys on the planning board become a selection, and what that
 * selection covers. The fixture keeps a small farm and a fixed clock and builds a PlanningDay from
 * them on request, so a change to the farm shows only in a day built afterwards. Press and drag
 * calls alter a BoardSelection; selectionRectangle widens its cells to whole blocks; the rectangle
 * then helps decide which allocations, pieces and frames count as selected. The bar and key tests
 * take plain values and need no farm.
 */
#include "planning/board_fixture.h"

#include "planning/board_selection.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::Farm;
using test::monday;

// Rows: 0 Ann, 1 Bob, 2 Cat, 3 Dan.
//   Ann: T on 0–2 (a1)
//   Bob: U on 1–2 (b1), V on 0 and 2 (b2)
//   Cat: W on 0–1 (c1)
//   Dan: nothing
class SelectionTest : public ::testing::Test
{
protected:
    SelectionTest()
    {
        // The order of the workers fixes the row numbers used by the tests: w0 is row 0, w3 is row
        // 3. The allocation with the id old sits on another date, so Dan's row is empty on the
        // tested day although the id exists.
        farm.worker("w0", "Ann").worker("w1", "Bob").worker("w2", "Cat").worker("w3", "Dan");
        farm.alloc("a1", monday, "w0", "T", {0, 1, 2});
        farm.alloc("b1", monday, "w1", "U", {1, 2}).alloc("b2", monday, "w1", "V", {0, 2});
        farm.alloc("c1", monday, "w2", "W", {0, 1});
        farm.alloc("old", "2025-07-28", "w3", "T", {1});
    }
    PlanningDay day() const { return buildPlanningDay(farm.s, monday, clock); }
    std::vector<std::string> selectedIds(const BoardSelection& sel)
    {
        const PlanningDay d = day();
        std::vector<std::string> ids;
        for (const auto& a : selectedAllocations(farm.s, d, sel, selectionRectangle(farm.s, d, sel)))
            ids.push_back(a.id);
        return ids;
    }
    Farm farm;
    FixedClock clock = test::clockOn(2025, 8, 4);
};

TEST_F(SelectionTest, RectangleIsWidenedToWholeBlocks)
{
    struct Case
    {
        const char* name;
        // Cells are row first, then third; a is where the drag began and b where it ended, so b
        // may lie above a. The rectangle below is first row, last row, first third, last third,
        // both ends included.
        BoardCell a, b;
        std::optional<std::string> block;
        std::optional<SelectionRect> rect;
        std::vector<std::string> selected;
    };
    // Pressing b2 as a block spans both its pieces, 0 to 2, yet selects b2 alone although U lies
    // within that span. With only cell 0 selected the rectangle stays at 0 to 0, since widening
    // follows the touched piece, but b2 is still selected. Rows are put in order but not cut to
    // the board: a drag from 2 to 9 keeps 9. A block id that is gone leaves the widened cell as
    // rectangle and selects nothing, not even W there.
    const Case cases[] = {
        {"third 1 under a 0–2 block", {0, 1}, {0, 1}, std::nullopt, SelectionRect{0, 0, 0, 2}, {"a1"}},
        {"split allocation pressed", {1, 0}, {1, 0}, "b2", SelectionRect{1, 1, 0, 2}, {"b2"}},
        {"split allocation, cell only", {1, 0}, {1, 0}, std::nullopt, SelectionRect{1, 1, 0, 0}, {"b2"}},
        {"three rows from third 0",
         {0, 0},
         {2, 0},
         std::nullopt,
         SelectionRect{0, 2, 0, 2},
         {"a1", "b1", "b2", "c1"}},
        {"dragged upwards", {3, 2}, {2, 2}, std::nullopt, SelectionRect{2, 3, 2, 2}, {}},
        {"rows past the last are skipped", {2, 1}, {9, 1}, std::nullopt, SelectionRect{2, 9, 0, 1}, {"c1"}},
        {"block on another day falls back to the cell", {3, 1}, {3, 1}, "old", SelectionRect{3, 3, 1, 1}, {}},
        {"vanished block selects nothing", {2, 0}, {2, 0}, "gone", SelectionRect{2, 2, 0, 1}, {}},
    };
    for (const auto& c : cases) {
        BoardSelection sel;
        sel.cellSelection = CellSelection{c.a, c.b};
        sel.selectedBlock = c.block;
        EXPECT_EQ(selectionRectangle(farm.s, day(), sel), c.rect) << c.name;
        EXPECT_EQ(selectedIds(sel), c.selected) << c.name;
    }
    EXPECT_EQ(selectionRectangle(farm.s, day(), BoardSelection{}), std::nullopt);
}

TEST_F(SelectionTest, WideningRepeatsUntilNothingGrows)
{
    // Thirds go from 0–0 to 0–1 through Bob, then to 0–2 through Ann. Ann stands above Bob, so a
    // single pass down the rows would have gone by her block already and ended at 0–1.
    Farm f;
    f.worker("w0", "Ann").worker("w1", "Bob");
    f.alloc("x", monday, "w0", "T", {1, 2}).alloc("y", monday, "w1", "U", {0, 1});
    BoardSelection sel;
    sel.cellSelection = CellSelection{{0, 0}, {1, 0}};
    // Bob's 0–1 reaches third 1, which only then touches Ann's 1–2.
    EXPECT_EQ(selectionRectangle(f.s, buildPlanningDay(f.s, monday, clock), sel),
              (SelectionRect{0, 1, 0, 2}));
}

TEST_F(SelectionTest, PressesAndDragsSetTheSelection)
{
    const PlanningDay d = day();
    BoardSelection sel;

    pressTrack(sel, {2, 1}, true); // Shift without a cell selection starts one
    EXPECT_EQ(sel.cellSelection, (CellSelection{{2, 1}, {2, 1}}));
    EXPECT_TRUE(sel.selectingCells);
    dragToCell(sel, {3, 2});
    releaseButton(sel);
    EXPECT_FALSE(sel.selectingCells);
    dragToCell(sel, {0, 0}); // not selecting any more
    EXPECT_EQ(sel.cellSelection, (CellSelection{{2, 1}, {3, 2}}));

    pressBlock(sel, "b2", {1, 2}, false);
    EXPECT_EQ(sel.selectedBlock, "b2");
    EXPECT_EQ(sel.cellSelection, (CellSelection{{1, 2}, {1, 2}}));
    dragToCell(sel, {1, 2}); // same cell: the block stays
    EXPECT_EQ(sel.selectedBlock, "b2");
    dragToCell(sel, {2, 2});
    EXPECT_EQ(sel.selectedBlock, std::nullopt);
    releaseButton(sel);

    pressBlock(sel, "a1", {0, 0}, false);
    pressBlock(sel, "c1", {2, 1}, true); // Shift extends the cells and drops the block
    EXPECT_EQ(sel.selectedBlock, std::nullopt);
    EXPECT_EQ(sel.cellSelection, (CellSelection{{0, 0}, {2, 1}}));
    releaseButton(sel);

    pressRow(sel, d, 1, false);
    EXPECT_EQ(sel.cellSelection, std::nullopt);
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w1"}));
    // The drag selects from the pressed row 1 to the entered row, so row 2 is included although
    // the pointer never reported it.
    enterRow(sel, d, 3);
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w1", "w2", "w3"}));
    // The range is worked out anew from row 1, which drops w2 and w3; the ids run from the pressed
    // row towards the pointer, hence w1 before w0.
    enterRow(sel, d, 0);
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w1", "w0"}));
    releaseButton(sel);
    enterRow(sel, d, 3); // no row drag any more
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w1", "w0"}));

    // With true a press toggles its own row and keeps the others: w3 joins w1 and w0, then w1
    // leaves.
    pressRow(sel, d, 3, true);
    pressRow(sel, d, 1, true);
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w0", "w3"}));
    pressRow(sel, d, 3, false);
    EXPECT_EQ(sel.selectedRows, (std::vector<std::string>{"w3"}));
    pressRow(sel, d, 3, false); // the only selected row again: none
    EXPECT_TRUE(sel.selectedRows.empty());

    // Rows and cells exclude each other: pressing the track empties the row selection, just as
    // pressRow emptied the cells above.
    pressRow(sel, d, 2, false);
    pressTrack(sel, {0, 0}, false);
    EXPECT_TRUE(sel.selectedRows.empty());
    clearAllSelection(sel);
    EXPECT_EQ(sel.cellSelection, std::nullopt);
}

TEST_F(SelectionTest, BlocksDrawnSelectedAndFrames)
{
    // The mark must be set before day() is called, or d would show Cat as present.
    farm.mark(monday, "w2", "sick");
    const PlanningDay d = day();
    BoardSelection sel;
    sel.cellSelection = CellSelection{{1, 0}, {1, 0}};
    sel.selectedBlock = "b2";
    auto rect = selectionRectangle(farm.s, d, sel);
    int selected = 0;
    for (const auto& piece : d.rows[1].layout.pieces)
        selected += isPieceSelected(sel, rect, 1, piece) ? 1 : 0;
    EXPECT_EQ(selected, 2); // both pieces of the split allocation, not U

    sel.selectedBlock.reset();
    sel.cellSelection = CellSelection{{1, 0}, {3, 0}};
    rect = selectionRectangle(farm.s, d, sel);
    // Bob's V at third 0 alone would leave 0–0. Cat's hidden W on 0–1 widens it to third 1, where
    // Bob's U on 1–2 takes it to 2; so an absent row's plan still takes part in the widening.
    EXPECT_EQ(rect, (SelectionRect{1, 3, 0, 2}));
    EXPECT_TRUE(showsSelectionFrame(d, rect, 1));
    EXPECT_FALSE(showsSelectionFrame(d, rect, 2)); // a full-day absence has no track
    EXPECT_TRUE(showsSelectionFrame(d, rect, 3));
    EXPECT_FALSE(showsSelectionFrame(d, rect, 0));
    // The absent row's hidden plan is selected like any other.
    EXPECT_EQ(selectedIds(sel), (std::vector<std::string>{"b1", "b2", "c1"}));
}

TEST(SelectionBar, TextsAndButtons)
{
    struct Case
    {
        std::optional<SelectionRect> rect;
        std::size_t blocks, clipboard, rows;
        bool editable;
        bool visible;
        const char* count;
        bool copy, clearCells;
        const char* paste;
    };
    // Cells are rows times thirds: rows 0–1 by thirds 0–1 make 4. Copying needs a block but not an
    // editable day; clearing needs both. The paste text needs something on the clipboard and an
    // editable day, and counts the rows only when there is no rectangle. Without a rectangle the
    // bar shows only when a paste is possible.
    const Case cases[] = {
        {SelectionRect{0, 0, 0, 2}, 1, 0, 0, true, true, "3 cells · 1 block", true, true, ""},
        {SelectionRect{0, 1, 0, 1}, 3, 2, 0, true, true, "4 cells · 3 blocks", true, true, "Paste 2 → here"},
        {SelectionRect{0, 0, 1, 1}, 0, 0, 0, true, true, "1 cell", false, false, ""},
        {SelectionRect{0, 0, 1, 1}, 1, 1, 0, false, true, "1 cell · 1 block", true, false, ""},
        {std::nullopt, 0, 2, 2, true, true, "", false, false, "Paste 2 → 2 rows"},
        {std::nullopt, 0, 1, 1, true, true, "", false, false, "Paste 1 → 1 row"},
        {std::nullopt, 0, 0, 2, true, false, "", false, false, ""},
        {std::nullopt, 0, 2, 2, false, false, "", false, false, ""},
    };
    for (const auto& c : cases) {
        // The call takes editable before rows, the reverse of the field order in Case.
        const SelectionBar bar = selectionBar(c.rect, c.blocks, c.clipboard, c.editable, c.rows);
        EXPECT_EQ(bar.visible, c.visible) << c.count << c.paste;
        EXPECT_EQ(bar.countText, c.count);
        EXPECT_EQ(bar.copy, c.copy) << c.count;
        EXPECT_EQ(bar.clearCells, c.clearCells) << c.count;
        EXPECT_EQ(bar.pasteText, c.paste);
    }
}

TEST(BoardKeys, MapKeysToActions)
{
    const KeyModifiers none{}, ctrl{true, false, false}, cmd{false, true, false},
        ctrlShift{true, false, true};
    struct Case
    {
        BoardKey key;
        KeyModifiers mods;
        bool textField, rect, editable;
        BoardAction action;
        bool suppress;
    };
    // Shift turns Z from undo into redo, but makes Y and C do nothing. Cut is reported even on a
    // day that is not editable, while Delete and Backspace need both a rectangle and an editable
    // day. Undo, redo and clear suppress the default handling of the key; copy, cut and paste let
    // it through.
    const Case cases[] = {
        {BoardKey::Z, ctrl, false, false, true, BoardAction::Undo, true},
        {BoardKey::Z, cmd, false, false, true, BoardAction::Undo, true},
        {BoardKey::Z, ctrlShift, false, false, true, BoardAction::Redo, true},
        {BoardKey::Z, none, false, false, true, BoardAction::None, false},
        {BoardKey::Y, cmd, false, false, true, BoardAction::RedoKeepSelection, true},
        {BoardKey::Y, ctrlShift, false, false, true, BoardAction::None, false},
        {BoardKey::C, cmd, false, true, false, BoardAction::Copy, false},
        {BoardKey::C, ctrlShift, false, true, true, BoardAction::None, false},
        {BoardKey::X, ctrl, false, true, false, BoardAction::Cut, false},
        {BoardKey::V, ctrl, false, true, true, BoardAction::Paste, false},
        {BoardKey::Delete, none, false, true, true, BoardAction::Clear, true},
        {BoardKey::Backspace, none, false, true, true, BoardAction::Clear, true},
        {BoardKey::Backspace, none, false, false, true, BoardAction::None, false},
        {BoardKey::Delete, none, false, true, false, BoardAction::None, false},
        {BoardKey::Escape, none, false, false, true, BoardAction::Escape, false},
        // Typing in the filter box, the picker or the close-out fields is left alone.
        {BoardKey::Backspace, none, true, true, true, BoardAction::None, false},
        {BoardKey::Z, ctrl, true, false, true, BoardAction::None, false},
        {BoardKey::Escape, none, true, false, true, BoardAction::None, false},
    };
    for (const auto& c : cases) {
        const BoardKeyResult got = boardKeyAction(c.key, c.mods, c.textField, c.rect, c.editable);
        EXPECT_EQ(got.action, c.action) << static_cast<int>(c.key) << " shift=" << c.mods.shift;
        EXPECT_EQ(got.suppressDefault, c.suppress) << static_cast<int>(c.key);
    }
    EXPECT_EQ(undoToast(std::string("3 blocks")), "Undid 3 blocks");
    EXPECT_EQ(undoToast(std::nullopt), "Nothing to undo");
    EXPECT_EQ(redoToast(std::nullopt), "Nothing to redo");
    EXPECT_EQ(undoTooltip(std::string("block"), "Ctrl+Z"), "Undo block (Ctrl+Z)");
    EXPECT_EQ(redoTooltip(std::string("clear"), "Ctrl+Shift+Z"), "Redo clear (Ctrl+Shift+Z)");
    EXPECT_EQ(redoTooltip(std::nullopt, "Ctrl+Shift+Z"), "Nothing to redo");
}

} // namespace
} // namespace ht
