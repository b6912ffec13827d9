#pragma once

class QWidget;

namespace ht {

class BoardFooterWidget;

// How assistive technology reads the painted board: the board is a table,
// each worker's row a row of it (name, day length, total), each third a
// cell (its time span, what is planned there) holding its blocks (path,
// hours, status) and its "+ h" button.

// Registers the interfaces; once is enough, more calls do nothing.
void installBoardAccessible();
// Marks the widget that holds the rows and the keyboard's cell as the board;
// before it is first named, as its interface is made then.
void markAsBoard(QWidget* board);
// The keyboard's cell moved, or the board gained the keyboard: the cell is
// reported as focused so that a screen reader follows the cursor.
void boardCursorChanged(QWidget* board);
// The footer's content changed: a new toast (undo, redo, paste) is
// announced as a notification.
void boardFooterChanged(BoardFooterWidget* footer);
// The cell selection, the selected rows or the selected block changed.
void boardSelectionChanged(QWidget* board);

} // namespace ht
