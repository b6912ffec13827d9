/*
 * Moves the board's keyboard cursor and reads the cell under it. cursorKey runs moveCursor and
 * rewrites the selection to match, while cursorCommand and cursorCellText take an already built
 * row and decide what a key does there and how the cell is described.
 */
#include "planning/board_cursor.h"

#include <algorithm>

namespace ht {

BoardCell moveCursor(BoardCell cursor, CursorMove move, int rowCount)
{
    switch (move) {
    case CursorMove::Left:
        --cursor.col;
        break;
    case CursorMove::Right:
        ++cursor.col;
        break;
    case CursorMove::Up:
        --cursor.row;
        break;
    case CursorMove::Down:
        ++cursor.row;
        break;
    case CursorMove::Home:
        cursor.col = 0;
        break;
    case CursorMove::End:
        cursor.col = 2;
        break;
    }
    // The steps above may go one past the edge, and the clamp brings them back: Left from column 0
    // stays at 0. With no rows the cursor rests on row 0, which is then not a valid index.
    cursor.col = std::clamp(cursor.col, 0, 2);
    cursor.row = std::clamp(cursor.row, 0, std::max(0, rowCount - 1));
    return cursor;
}

void cursorKey(BoardSelection& selection, BoardCell& cursor, CursorMove move, bool shift, int rowCount)
{
    // Kept from before the move, because Shift without a selection anchors the rectangle here.
    const BoardCell from = cursor;
    cursor = moveCursor(cursor, move, rowCount);
    const BoardCell anchor = shift && selection.cellSelection ? selection.cellSelection->a : from;
    selection.cellSelection = CellSelection{shift ? anchor : cursor, cursor};
    selection.selectedBlock.reset();
    selection.selectedRows.clear();
}

CursorCommand cursorCommand(const BoardRow& row, int third, bool editable,
                            const std::optional<std::string>& selectedBlock, bool replanKey)
{
    if (row.absent || third < 0 || third > 2)
        return {};
    const BlockPiece* top = nullptr;
    for (const BlockPiece& piece : row.layout.pieces) {
        if (!piece.overlaps(third, third))
            continue;
        // The selected block wins from any lane, so the scan cannot stop at the top piece: with
        // lane 1 selected, lane 0 must not take the key.
        if (selectedBlock && piece.allocId == *selectedBlock)
            return editable ? CursorCommand{CursorCommand::Kind::Replan, piece.allocId} : CursorCommand{};
        if (!top || piece.lane < top->lane)
            top = &piece;
    }
    if (replanKey)
        return {};
    if (top)
        return {CursorCommand::Kind::SelectBlock, top->allocId};
    // A covered third has returned by now, so only an empty cell can match.
    for (const ThirdCell& cell : row.emptyCells)
        if (cell.third == third && !cell.off && editable && !cell.buttonText.empty())
            return {CursorCommand::Kind::OpenPicker, {}};
    return {};
}

std::string cursorCellText(const BoardRow& row, int third)
{
    if (third < 0 || third > 2)
        return row.name;
    const Third& t = row.thirds[std::size_t(third)];
    std::string text = row.name + ", " + t.label + " " + t.start + "–" + t.end + ": ";
    if (row.absent)
        return text + row.outMarkText;
    std::string planned;
    for (const BlockView& block : row.blocks) {
        if (!block.piece.overlaps(third, third))
            continue;
        if (!planned.empty())
            planned += "; ";
        // hoursText belongs to the whole piece, so a block across two thirds reads the same hours
        // on both.
        planned += block.name + " " + block.hoursText;
    }
    if (!planned.empty())
        return text + planned;
    for (const ThirdCell& cell : row.emptyCells)
        if (cell.third == third && cell.off)
            return text + "off";
    return text + "nothing planned";
}

} // namespace ht
