#pragma once

#include "planning/board_layout.h"
#include "planning/board_selection.h"

#include <optional>
#include <string>

namespace ht {

// The board's keyboard cursor: one cell (a visible row and a third) that the
// arrow keys move and Enter acts on. Like the cell selection it is a
// position, so it stays put across a change of day.

enum class CursorMove { Left, Right, Up, Down, Home, End };

// The cursor after a move, kept inside rows 0 … rowCount − 1 and thirds 0 … 2.
BoardCell moveCursor(BoardCell cursor, CursorMove move, int rowCount);

// An arrow key on the board: the cursor moves; without Shift the selection
// becomes the new cell alone (as a press there would), with Shift the
// rectangle grows from its anchor (the old cursor when there was none) to
// the new cell. Either way rows and the selected block are let go.
void cursorKey(BoardSelection& selection, BoardCell& cursor, CursorMove move, bool shift, int rowCount);

// What Enter (or Space, or F2) does on the cursor's cell.
struct CursorCommand
{
    enum class Kind {
        None,
        OpenPicker,  // an empty third: the picker of that third, as its "+" button
        SelectBlock, // a block not yet selected: select it
        Replan       // the selected block: the picker, whose pick replaces its node
    };
    Kind kind = Kind::None;
    std::string allocId; // SelectBlock, Replan
    bool operator==(const CursorCommand&) const = default;
};

// `replanKey` is F2: it only re-plans the selected block. The block under
// the cursor is the top one where lanes share the third.
CursorCommand cursorCommand(const BoardRow& row, int third, bool editable,
                            const std::optional<std::string>& selectedBlock, bool replanKey);

// What the cursor's cell says to assistive technology: the worker, the
// third with its times, and what is planned there ("Ann Dube, Start → tea
// 07:00–09:30: Pruning 2.5 h").
std::string cursorCellText(const BoardRow& row, int third);

} // namespace ht
