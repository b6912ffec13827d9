/*
 * Turns presses, drags and keys on the planning board into selection state, and derives from it
 * what is framed, copied or cleared. A press starts a selection, a drag extends it and the release
 * ends only the drag, all through one BoardSelection passed by reference. Pressing a row drops
 * cells and block, and pressing a track or block drops the rows. Nothing derived is stored:
 * selectionRectangle computes the rectangle from the current day, and its result is then handed to
 * the functions that list allocations, mark pieces, draw the frame and fill the bar. Keys are only
 * mapped to an action here, not carried out.
 */
#include "planning/board_selection.h"

#include <algorithm>

namespace ht {

namespace {

// Gives -1 for a day without rows, so the callers' range checks reject every index. The cast comes
// before the subtraction because an unsigned size of 0 would wrap.
int lastRow(const PlanningDay& day)
{
    return static_cast<int>(day.rows.size()) - 1;
}

// Zero would take the singular; the callers below pass at least 1.
std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + (n > 1 ? many : one);
}

} // namespace

void pressRow(BoardSelection& selection, const PlanningDay& day, int row, bool shift)
{
    if (row < 0 || row > lastRow(day))
        return;
    clearCellSelection(selection);
    const std::string& id = day.rows[row].workerId;
    auto& rows = selection.selectedRows;
    const auto at = std::find(rows.begin(), rows.end(), id);
    if (shift) {
        if (at != rows.end())
            rows.erase(at);
        else
            rows.push_back(id);
    } else if (rows.size() == 1 && rows.front() == id) {
        rows.clear();
    } else {
        rows = {id};
    }
    // The anchor is set even when the press has just deselected the row, so a drag can start from
    // there.
    selection.rowAnchor = row;
}

void enterRow(BoardSelection& selection, const PlanningDay& day, int row)
{
    if (!selection.rowAnchor || row < 0 || row > lastRow(day))
        return;
    // The rows may have become fewer since the press. The check above ensures at least one row, so
    // the clamp bounds are in order.
    const int anchor = std::clamp(*selection.rowAnchor, 0, lastRow(day));
    const int step = row >= anchor ? 1 : -1;
    // The range replaces the whole selection, including rows added earlier with Shift. Ids are
    // added from the anchor outwards: anchor 3 and row 1 give rows 3, 2, 1.
    selection.selectedRows.clear();
    for (int r = anchor;; r += step) {
        selection.selectedRows.push_back(day.rows[r].workerId);
        if (r == row)
            break;
    }
}

void pressTrack(BoardSelection& selection, BoardCell cell, bool shift)
{
    selection.selectedRows.clear();
    selection.selectedBlock.reset();
    // Shift keeps the anchor and moves only the focus; without an earlier selection it acts like a
    // plain press.
    if (shift && selection.cellSelection)
        selection.cellSelection->b = cell;
    else
        selection.cellSelection = CellSelection{cell, cell};
    selection.selectingCells = true;
}

void pressBlock(BoardSelection& selection, std::string_view allocId, BoardCell cell, bool shift)
{
    selection.selectedRows.clear();
    if (shift && selection.cellSelection) {
        // A set block takes precedence in selectionRectangle and would hide the extended cell
        // range.
        selection.selectedBlock.reset();
        selection.cellSelection->b = cell;
    } else {
        selection.selectedBlock = std::string(allocId);
        selection.cellSelection = CellSelection{cell, cell};
    }
    selection.selectingCells = true;
}

// Does nothing while the pointer stays in the focus cell. Without that check, the first small
// movement after pressBlock would turn the block selection into a cell selection.
void dragToCell(BoardSelection& selection, BoardCell cell)
{
    if (!selection.selectingCells || !selection.cellSelection || selection.cellSelection->b == cell)
        return;
    selection.selectedBlock.reset();
    selection.cellSelection->b = cell;
}

void releaseButton(BoardSelection& selection)
{
    selection.rowAnchor.reset();
    selection.selectingCells = false;
}

void clearCellSelection(BoardSelection& selection)
{
    selection.cellSelection.reset();
    selection.selectedBlock.reset();
}

void clearAllSelection(BoardSelection& selection)
{
    clearCellSelection(selection);
    selection.selectedRows.clear();
}

std::optional<SelectionRect> selectionRectangle(const FarmState& state, const PlanningDay& day,
                                                const BoardSelection& selection)
{
    if (selection.selectedBlock) {
        const Allocation* a = state.allocations.find(*selection.selectedBlock);
        if (a && a->date == day.date) {
            const int row = day.rowOf(a->workerId);
            // Start values outside 0 to 2, so that hi stays -1 when the allocation has no valid
            // third. Thirds 0 and 2 give the range 0 to 2, gap included.
            int lo = 3, hi = -1;
            for (int t : a->thirds) {
                if (t < 0 || t > 2)
                    continue;
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
            if (row >= 0 && hi >= 0)
                return SelectionRect{row, row, lo, hi};
        }
    }
    // Also reached when the selected block is gone, on another day, without a visible row or
    // without thirds; the cell pressed with it then decides.
    if (!selection.cellSelection)
        return std::nullopt;
    const BoardCell a = selection.cellSelection->a;
    const BoardCell b = selection.cellSelection->b;
    // Only the columns are clamped. The rows stay as selected and may lie past the last row, so
    // whoever indexes day.rows with them must bound them first, as the loops here do.
    SelectionRect rect{std::min(a.row, b.row), std::max(a.row, b.row),
                       std::clamp(std::min(a.col, b.col), 0, 2), std::clamp(std::max(a.col, b.col), 0, 2)};
    // Three passes suffice: each pass that changes something moves an edge
    // of a three-wide range outwards.
    for (int pass = 0; pass < 3; ++pass) {
        // Widening in one row can bring in a block of a row already checked. With column 2
        // selected, thirds 0–1 in the first row and 1–2 in the second, pass one moves c0 to 1,
        // pass two reaches the first row's block and moves it to 0, and pass three changes
        // nothing.
        bool changed = false;
        for (int r = std::max(rect.r0, 0); r <= std::min(rect.r1, lastRow(day)); ++r) {
            for (const auto& piece : day.rows[r].layout.pieces) {
                if (!piece.overlaps(rect.c0, rect.c1))
                    continue;
                if (piece.start < rect.c0) {
                    rect.c0 = piece.start;
                    changed = true;
                }
                if (piece.last() > rect.c1) {
                    rect.c1 = piece.last();
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
    return rect;
}

std::vector<Allocation> selectedAllocations(const FarmState& state, const PlanningDay& day,
                                            const BoardSelection& selection,
                                            const std::optional<SelectionRect>& rect)
{
    if (selection.selectedBlock) {
        const Allocation* a = state.allocations.find(*selection.selectedBlock);
        if (a && a->date == day.date)
            return {*a};
        return {};
    }
    std::vector<Allocation> selected;
    if (!rect)
        return selected;
    // Tests the thirds themselves, so an allocation is added once however many of them match, and
    // one without thirds is not picked.
    for (int r = std::max(rect->r0, 0); r <= std::min(rect->r1, lastRow(day)); ++r)
        for (const auto& a : day.rows[r].allocations)
            if (std::any_of(a.thirds.begin(), a.thirds.end(),
                            [&](int t) { return t >= rect->c0 && t <= rect->c1; }))
                selected.push_back(a);
    return selected;
}

bool isPieceSelected(const BoardSelection& selection, const std::optional<SelectionRect>& rect, int row,
                     const BlockPiece& piece)
{
    // Matching by allocation marks all pieces of a split allocation, while the rectangle marks
    // each piece on its own.
    if (selection.selectedBlock)
        return piece.allocId == *selection.selectedBlock;
    return rect && row >= rect->r0 && row <= rect->r1 && piece.overlaps(rect->c0, rect->c1);
}

bool showsSelectionFrame(const PlanningDay& day, const std::optional<SelectionRect>& rect, int row)
{
    // The bounds are tested before day.rows is indexed, since the rectangle may reach beyond the
    // visible rows.
    return rect && row >= rect->r0 && row <= rect->r1 && row >= 0 && row <= lastRow(day) &&
           !day.rows[row].absent;
}

SelectionBar selectionBar(const std::optional<SelectionRect>& rect, std::size_t selectedCount,
                          std::size_t clipboardItems, bool editable, std::size_t selectedRowCount)
{
    SelectionBar bar;
    // Pasting needs a target: the rectangle or at least one selected row. With both, the text
    // below names the rectangle.
    const bool paste = clipboardItems > 0 && editable && (rect || selectedRowCount > 0);
    bar.visible = rect || paste;
    if (rect) {
        bar.countText = counted(static_cast<std::size_t>(rect->cellCount()), " cell", " cells");
        if (selectedCount > 0)
            bar.countText += " · " + counted(selectedCount, " block", " blocks");
    }
    // Copying changes nothing on the day, so unlike clearing it does not depend on editable.
    bar.copy = selectedCount > 0;
    bar.clearCells = selectedCount > 0 && editable;
    if (paste) {
        bar.pasteText = "Paste " + std::to_string(clipboardItems) + " →";
        if (rect) {
            bar.pasteText += " here";
        } else {
            bar.pasteText += ' ';
            bar.pasteText += counted(selectedRowCount, " row", " rows");
        }
    }
    return bar;
}

// Combinations that match no case fall through to the empty result, leaving the key's default in
// place. Copy, cut and paste are returned whatever is selected or editable, so the caller has to
// deal with those conditions.
BoardKeyResult boardKeyAction(BoardKey key, KeyModifiers modifiers, bool focusInTextField, bool hasRectangle,
                              bool editable)
{
    if (focusInTextField)
        return {};
    const bool ctrl = modifiers.ctrl || modifiers.meta;
    const bool shift = modifiers.shift;
    switch (key) {
    case BoardKey::Z:
        if (ctrl)
            return {shift ? BoardAction::Redo : BoardAction::Undo, true};
        break;
    case BoardKey::Y:
        if (ctrl && !shift)
            return {BoardAction::RedoKeepSelection, true};
        break;
    case BoardKey::C:
        if (ctrl && !shift)
            return {BoardAction::Copy, false};
        break;
    case BoardKey::X:
        if (ctrl && !shift)
            return {BoardAction::Cut, false};
        break;
    case BoardKey::V:
        if (ctrl && !shift)
            return {BoardAction::Paste, false};
        break;
    case BoardKey::Delete:
    case BoardKey::Backspace:
        if (hasRectangle && editable)
            return {BoardAction::Clear, true};
        break;
    case BoardKey::Escape:
        return {BoardAction::Escape, false};
    case BoardKey::Other:
        break;
    }
    return {};
}

std::string undoTooltip(const std::optional<std::string>& label, std::string_view keys)
{
    return label ? "Undo " + *label + " (" + std::string(keys) + ")" : "Nothing to undo";
}

std::string redoTooltip(const std::optional<std::string>& label, std::string_view keys)
{
    return label ? "Redo " + *label + " (" + std::string(keys) + ")" : "Nothing to redo";
}

std::string undoToast(const std::optional<std::string>& label)
{
    return label ? "Undid " + *label : "Nothing to undo";
}

std::string redoToast(const std::optional<std::string>& label)
{
    return label ? "Redid " + *label : "Nothing to redo";
}

} // namespace ht
