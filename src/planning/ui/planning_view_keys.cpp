/*
 * Turns presses, drags and window-wide key events into changes of the board's selection, cursor
 * cell and plan. eventFilter passes key presses to handleKey, which tries the day shortcuts, then
 * handleCursorKey, then boardKeyAction. The handlers share m_selection and m_cursor: they change
 * these first, then call refreshSelection or refreshCursor so that the screen follows. Clearing,
 * pasting and planning hand their result to emitBatch. A drag spans several events: a press opens
 * it, pointerDragged extends it and a release closes it.
 */
#include "planning/ui/planning_view.h"

#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/section_frame.h"
#include "planning/board_view_model.h"
#include "planning/ui/board_accessible.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/selection_bar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

// The board's keyboard and selection: keys anywhere in the window, the
// cursor cell, the Tab chain, and the presses and drags that select.
namespace ht {

using board::qstr;

namespace {

// Text fields and drop-downs keep their keys: typing there never edits the board.
bool isTextInput(const QObject* object)
{
    // A qobject_cast of null gives null, so having no focus widget simply counts as no text input.
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

BoardKey boardKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Z:
        return BoardKey::Z;
    case Qt::Key_Y:
        return BoardKey::Y;
    case Qt::Key_C:
        return BoardKey::C;
    case Qt::Key_X:
        return BoardKey::X;
    case Qt::Key_V:
        return BoardKey::V;
    case Qt::Key_Delete:
        return BoardKey::Delete;
    case Qt::Key_Backspace:
        return BoardKey::Backspace;
    case Qt::Key_Escape:
        return BoardKey::Escape;
    default:
        return BoardKey::Other;
    }
}

} // namespace

// ---- Selection --------------------------------------------------------------

void PlanningView::copySelection()
{
    if (ht::copySelection(*m_state, m_day, m_selection, m_clipboard))
        refreshSelection();
}

void PlanningView::cutSelection()
{
    // The copy comes first, while the cells still hold what is to be copied.
    copySelection();
    clearSelection();
}

void PlanningView::clearSelection()
{
    emitBatch(ht::clearSelection(*m_state, m_day, m_selection));
}

void PlanningView::pasteClipboard()
{
    emitBatch(ht::pasteClipboard(*m_state, m_day, m_selection, m_clipboard, m_clock));
}

void PlanningView::clearAllSelection()
{
    ht::clearAllSelection(m_selection);
    refreshSelection();
}

void PlanningView::barTriggered(SelectionBarButton button)
{
    switch (button) {
    case SelectionBarButton::Copy:
        copySelection();
        break;
    case SelectionBarButton::ClearCells:
        clearSelection();
        break;
    case SelectionBarButton::Paste:
        pasteClipboard();
        break;
    case SelectionBarButton::Clear:
        clearAllSelection();
        break;
    }
}

void PlanningView::rowPressed(int row, bool shift)
{
    closeComposer();
    pressRow(m_selection, m_day, row, shift);
    refreshSelection();
}

void PlanningView::trackPressed(int row, int third, bool shift)
{
    closeComposer();
    pressTrack(m_selection, {row, third}, shift);
    // The cursor moves along with the pointer, so arrow keys pressed next start from this cell and
    // not from where the keyboard last was.
    m_cursor = {row, third};
    refreshSelection();
    refreshCursor();
}

void PlanningView::blockPressed(int row, const std::string& allocId, int third, bool shift)
{
    closeComposer();
    pressBlock(m_selection, allocId, {row, third}, shift);
    m_cursor = {row, third};
    refreshSelection();
    refreshCursor();
}

void PlanningView::pointerDragged(const QPointF& globalPos)
{
    if (!m_selection.selectingCells && !m_selection.rowAnchor)
        return;
    for (BoardRowWidget* w : m_rows) {
        const QPointF local = w->mapFromGlobal(globalPos);
        // The bottom edge is left out, so a pointer on the border falls in one row: in a row 40
        // high, y = 39 is inside and y = 40 is not. A pointer above or below the whole list
        // changes nothing.
        if (local.y() < 0 || local.y() >= w->height())
            continue;
        // Kept for the comparison below: a drag sends many moves within one cell, and those should
        // not redraw the selection.
        const BoardSelection before = m_selection;
        const int index = w->row().index;
        if (m_selection.rowAnchor)
            enterRow(m_selection, m_day, index);
        if (m_selection.selectingCells)
            if (const auto third = w->trackThirdAt(local))
                dragToCell(m_selection, {index, *third});
        if (m_selection.selectedRows != before.selectedRows ||
            m_selection.cellSelection != before.cellSelection ||
            m_selection.selectedBlock != before.selectedBlock)
            refreshSelection();
        return;
    }
}

void PlanningView::buttonReleased()
{
    releaseButton(m_selection);
}

// ---- Cursor and Tab chain --------------------------------------------------

void PlanningView::threadTabOrder()
{
    // setTabOrder links just two widgets, so the chain is built pair by pair, with previous moving
    // on each time. With three rows that have buttons and the editor on row 1, the order is the
    // board, button 0, button 1, the editor's controls, button 2.
    QWidget* previous = m_rowsContent;
    const auto after = [&previous](QWidget* widget) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    };
    const int editorRow = m_editor ? m_day.rowOf(m_editor->workerId()) : -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (Button* button = m_rows[i]->button())
            after(button);
        if (int(i) == editorRow)
            for (QWidget* widget : m_editor->focusChain())
                after(widget);
    }
}

bool PlanningView::showsCursor() const
{
    return !m_rows.empty() &&
           (FocusRing::instance() ? FocusRing::showsKeyboardFocus(m_rowsContent) : m_rowsContent->hasFocus());
}

void PlanningView::refreshCursor()
{
    // The row the cursor has left is not remembered, so all rows are refreshed, not just the new
    // one.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        refreshDecor(int(i));
    boardCursorChanged(m_rowsContent);
}

void PlanningView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The section opens with the keyboard on the board's first cell.
    if (!m_rows.empty() && !m_rowsContent->hasFocus())
        m_rowsContent->setFocus(Qt::OtherFocusReason);
    refreshCursor();
}

void PlanningView::planAtCursor(const std::string& nodeId)
{
    // The cursor is kept apart from the day's rows, so its row is checked against them before it
    // serves as an index.
    if (!m_day.editable || m_cursor.row >= int(m_day.rows.size()))
        return;
    const BoardRow& row = m_day.rows[std::size_t(m_cursor.row)];
    if (row.absent || row.thirds[std::size_t(m_cursor.col)].hours <= 0)
        return;
    emitBatch({planThirds(*m_state, m_shownDate, row.workerId, nodeId, {m_cursor.col}, m_clock)});
}

// ---- Window-wide input ------------------------------------------------------

bool PlanningView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_boardArea && event->type() == QEvent::Resize) {
        placeSelectionBar();
        return false;
    }
    // The type test must precede the cast, as a filter can also be handed objects that are not
    // widgets. Widgets of another window keep their events.
    if (!isVisible() || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window())
        return false;
    if (event->type() == QEvent::KeyPress)
        return handleKey(watched, static_cast<QKeyEvent*>(event));
    if (watched == m_rowsContent && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshCursor();
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Qt sends the release to the widget that took the press. So a press begun elsewhere does
        // not open the dialog, and one that is dragged off the heading fails the position test.
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* heading = m_frame->titleBlock();
        if ((widget == heading || heading->isAncestorOf(widget)) &&
            heading->rect().contains(
                heading->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).toPoint())) {
            openGoToDate();
            return true;
        }
    }
    // A drag ends wherever in the window the button comes up. The event is still passed on, so the
    // widget under it sees its release.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (m_selection.selectingCells || m_selection.rowAnchor))
        releaseButton(m_selection);
    return false;
}

bool PlanningView::handleKey(QObject* watched, QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    // Both are asked because the receiver and the focus widget can differ, for instance while a
    // key press travels up from a field to its parents.
    const bool typing = isTextInput(watched) || isTextInput(QApplication::focusWidget());
    if (event->key() == Qt::Key_Escape && m_editor && !m_picker &&
        m_editor->isAncestorOf(QApplication::focusWidget())) {
        // The editor's own: Escape cancels the close-out, from any of its controls.
        return false;
    }
    if (!typing) {
        const bool ctrl = held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::MetaModifier);
        // Ctrl+Alt and Meta+Alt are left alone. Alt+Left on the 12th shows the 11th, Alt+Right the
        // 13th.
        if (held.testFlag(Qt::AltModifier) && !ctrl &&
            (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            showDay(addDays(m_shownDate, event->key() == Qt::Key_Left ? -1 : 1), false);
            event->accept();
            return true;
        }
        if (ctrl && event->key() == Qt::Key_G) {
            openGoToDate();
            event->accept();
            return true;
        }
        // Only with the focus on the rows' container itself: on a button in a row, Enter and Space
        // must still press that button. A key the cursor does not take goes on to the table below.
        if (QApplication::focusWidget() == m_rowsContent && handleCursorKey(event))
            return true;
    }
    const BoardKey key = boardKeyOf(event->key());
    if (key == BoardKey::Other)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const KeyModifiers modifiers{mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::MetaModifier),
                                 mods.testFlag(Qt::ShiftModifier)};
    const bool inText = isTextInput(watched) || isTextInput(QApplication::focusWidget());
    // Whether a key acts while typing, or on a day that cannot be edited, is decided in
    // boardKeyAction. On None the event is not taken, so the key keeps its usual effect in the
    // focused widget.
    const BoardKeyResult result = boardKeyAction(key, modifiers, inText, m_rect.has_value(), m_day.editable);
    switch (result.action) {
    case BoardAction::None:
        return false;
    case BoardAction::Undo:
        undo(true);
        break;
    case BoardAction::Redo:
        redo(true);
        break;
    case BoardAction::RedoKeepSelection:
        redo(false);
        break;
    case BoardAction::Copy:
        copySelection();
        break;
    case BoardAction::Cut:
        cutSelection();
        break;
    case BoardAction::Paste:
        pasteClipboard();
        break;
    case BoardAction::Clear:
        clearSelection();
        break;
    case BoardAction::Escape:
        closeComposer();
        clearAllSelection();
        break;
    }
    event->accept();
    return true;
}

bool PlanningView::handleCursorKey(QKeyEvent* event)
{
    // Shift is let through because the moves below pass it to cursorKey. An empty board is turned
    // away here, since the code below indexes the rows with the cursor's row.
    const Qt::KeyboardModifiers held = event->modifiers();
    if (held & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier) || m_rows.empty())
        return false;
    std::optional<CursorMove> move;
    switch (event->key()) {
    case Qt::Key_Left:
        move = CursorMove::Left;
        break;
    case Qt::Key_Right:
        move = CursorMove::Right;
        break;
    case Qt::Key_Up:
        move = CursorMove::Up;
        break;
    case Qt::Key_Down:
        move = CursorMove::Down;
        break;
    case Qt::Key_Home:
        move = CursorMove::Home;
        break;
    case Qt::Key_End:
        move = CursorMove::End;
        break;
    default:
        break;
    }
    FocusRing::keyboardUsed();
    if (move) {
        closeComposer();
        // cursorKey updates the selection and m_cursor together. The scroll comes last because it
        // reads the new row; zero margins move the list no further than it takes to show that row.
        cursorKey(m_selection, m_cursor, *move, held.testFlag(Qt::ShiftModifier), int(m_rows.size()));
        refreshSelection();
        refreshCursor();
        m_scroll->ensureWidgetVisible(m_rows[std::size_t(m_cursor.row)], 0, 0);
        event->accept();
        return true;
    }
    const bool f2 = event->key() == Qt::Key_F2;
    if (!f2 && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
        event->key() != Qt::Key_Space)
        return false;
    const BoardRow& row = m_day.rows.at(std::size_t(m_cursor.row));
    const CursorCommand command =
        cursorCommand(row, m_cursor.col, m_day.editable, m_selection.selectedBlock, f2);
    switch (command.kind) {
    // Nothing to do still counts as taken, so Enter on such a cell is not handed to another
    // widget.
    case CursorCommand::Kind::None:
        break;
    case CursorCommand::Kind::OpenPicker:
        openComposer(m_cursor.row, m_cursor.col);
        break;
    case CursorCommand::Kind::SelectBlock:
        // A key press has no button release to follow it, so the press is closed at once and no
        // drag is left open.
        pressBlock(m_selection, command.allocId, m_cursor, false);
        releaseButton(m_selection);
        refreshSelection();
        break;
    case CursorCommand::Kind::Replan:
        openComposer(m_cursor.row, m_cursor.col, command.allocId);
        break;
    }
    event->accept();
    return true;
}

} // namespace ht
