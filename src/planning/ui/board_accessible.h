#pragma once

class QWidget;

namespace ht {

class BoardFooterWidget;

// How assistive technology reads the painted board: the board is a table
// of a worker's column (name, day length, total: the row's header) and the
// three thirds (headed by their name and span), each third a cell saying
// what is planned there, holding its blocks (hours, path, status) and
// pressed as its "+ h" button. Each worker's row stays a row object holding
// its thirds and its button.

// Registers the interfaces; once is enough, more calls do nothing.
void installBoardAccessible();
// Marks the widget that holds the rows and the keyboard's cell as the board;
// before it is first named, as its interface is made then.
void markAsBoard(QWidget* board);
// The keyboard's cell moved, or the board gained the keyboard: the cell is
// reported as focused so that a screen reader follows the cursor.
void boardCursorChanged(QWidget* board);
// The footer's content changed: changed figures of the same day and a new
// toast (undo, redo, paste) are announced as notifications.
void boardFooterChanged(BoardFooterWidget* footer);
// The cell selection, the selected rows or the selected block changed.
void boardSelectionChanged(QWidget* board);

} // namespace ht
