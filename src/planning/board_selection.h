#pragma once

#include "planning/board_layout.h"
#include "state/farm_state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// A cell of the board: a position among the visible rows and a third.
struct BoardCell
{
    int row = 0;
    int col = 0;
    bool operator==(const BoardCell&) const = default;
};

struct CellSelection
{
    BoardCell a; // anchor
    BoardCell b; // focus
    bool operator==(const CellSelection&) const = default;
};

// The board's selection; rows of `cellSelection` are positions, so they
// stay put across a change of day or of worker order.
struct BoardSelection
{
    std::vector<std::string> selectedRows; // worker ids, in the order added
    std::optional<CellSelection> cellSelection;
    bool selectingCells = false;
    std::optional<int> rowAnchor;
    std::optional<std::string> selectedBlock; // allocation id
};

struct SelectionRect
{
    int r0 = 0, r1 = 0; // rows, inclusive
    int c0 = 0, c1 = 0; // thirds, inclusive
    int cellCount() const { return (r1 - r0 + 1) * (c1 - c0 + 1); }
    bool operator==(const SelectionRect&) const = default;
};

// ---- Presses and drags ------------------------------------------------------

// A press on a row outside its track: toggles with Shift, otherwise selects
// only this row (or none when it was the only one); starts a row drag.
void pressRow(BoardSelection& selection, const PlanningDay& day, int row, bool shift);
// While a row drag is under way: the rows from the anchor to this one.
void enterRow(BoardSelection& selection, const PlanningDay& day, int row);
// A press in a track on an empty place (not a block).
void pressTrack(BoardSelection& selection, BoardCell cell, bool shift);
// A press on a block's body.
void pressBlock(BoardSelection& selection, std::string_view allocId, BoardCell cell, bool shift);
// The pointer over a track's cell while cells are being selected.
void dragToCell(BoardSelection& selection, BoardCell cell);
// The primary button released anywhere.
void releaseButton(BoardSelection& selection);
// Undo, a day cell of the week strip: cells and block.
void clearCellSelection(BoardSelection& selection);
// Escape and the bar's "Clear": cells, block and rows.
void clearAllSelection(BoardSelection& selection);

// ---- What is selected -------------------------------------------------------

// The selected block's row and thirds, or the cell selection widened to the
// whole blocks it touches; rows past the last visible row are skipped.
std::optional<SelectionRect> selectionRectangle(const FarmState& state, const PlanningDay& day,
                                                const BoardSelection& selection);
// What copy and clear work on: the selected block alone when one is set
// (none if it is gone or on another day), else every allocation of the
// rectangle's rows with a third inside it, row by row.
std::vector<Allocation> selectedAllocations(const FarmState& state, const PlanningDay& day,
                                            const BoardSelection& selection,
                                            const std::optional<SelectionRect>& rect);
// Whether a block piece of a row is drawn as selected.
bool isPieceSelected(const BoardSelection& selection, const std::optional<SelectionRect>& rect, int row,
                     const BlockPiece& piece);
// The rows that show the cell-selection frame: rectangle rows that exist and have a track.
bool showsSelectionFrame(const PlanningDay& day, const std::optional<SelectionRect>& rect, int row);

// ---- The floating selection bar ----------------------------------------------

struct SelectionBar
{
    bool visible = false;
    std::string countText;   // "3 cells · 1 block"; empty without a rectangle
    bool copy = false;       // "Copy"
    bool clearCells = false; // "Clear cells"
    std::string pasteText;   // "Paste 2 → here", "Paste 2 → 3 rows"; empty when no paste
};

SelectionBar selectionBar(const std::optional<SelectionRect>& rect, std::size_t selectedCount,
                          std::size_t clipboardItems, bool editable, std::size_t selectedRowCount);

// ---- Keyboard ----------------------------------------------------------------

enum class BoardKey { Other, Z, Y, C, X, V, Delete, Backspace, Escape };

struct KeyModifiers
{
    bool ctrl = false;
    bool meta = false; // the Command key; counts as Ctrl
    bool shift = false;
};

enum class BoardAction {
    None,
    Undo,              // toast; clears cells and block
    Redo,              // Ctrl+Shift+Z: toast; clears cells and block
    RedoKeepSelection, // Ctrl+Y: toast; the selection stays
    Copy,
    Cut, // copy, then clear (clear does nothing on a closed day)
    Paste,
    Clear, // Delete, Backspace: only with a rectangle on an editable day
    Escape // clears the selection and closes the picker
};

struct BoardKeyResult
{
    BoardAction action = BoardAction::None;
    bool suppressDefault = false;
    bool operator==(const BoardKeyResult&) const = default;
};

// Keys are ignored while the focus is in a text field, a drop-down or a
// multi-line text field.
BoardKeyResult boardKeyAction(BoardKey key, KeyModifiers modifiers, bool focusInTextField, bool hasRectangle,
                              bool editable);

// ---- Undo and redo texts -----------------------------------------------------

// "Undo block (Ctrl+Z)", "Redo block (Ctrl+Shift+Z)", "Nothing to undo": the
// keys as the caller's platform writes them.
std::string undoTooltip(const std::optional<std::string>& label, std::string_view keys);
std::string redoTooltip(const std::optional<std::string>& label, std::string_view keys);
std::string undoToast(const std::optional<std::string>& label); // "Undid block", "Nothing to undo"
std::string redoToast(const std::optional<std::string>& label); // "Redid block", "Nothing to redo"

} // namespace ht
