#include "planning/ui/planning_view.h"

#include "calendar/ui/go_to_date.h"
#include "kit/components.h"
#include "planning/board_view_model.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/close_out_editor.h"
#include "planning/ui/kept_close_outs.h"
#include "planning/ui/selection_bar.h"
#include "state/store.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// What opens over the board: the close-out editor under its row, the node
// picker, the selection bar, the toast and the "Go to date" dialog.
namespace ht {

using board::qstr;
using board::rectOf;

// ---- Close-out editor -------------------------------------------------------

void PlanningView::placeCloseOutEditor()
{
    int row = -1;
    if (m_closeOutWorkerId) {
        row = m_day.rowOf(*m_closeOutWorkerId);
        // Only an open row of today or earlier offers "Close out".
        if (row >= 0 && m_day.rows[std::size_t(row)].button != RowButton::CloseOut)
            row = -1;
    }
    if (m_editor &&
        (row < 0 || m_editor->workerId() != *m_closeOutWorkerId || m_editor->date() != m_shownDate)) {
        keepCloseOutDraft(false);
        dropCloseOutEditor();
    }
    if (row < 0)
        return;
    const bool opening = !m_editor;
    if (!m_editor) {
        const RowKey key = rowKey(m_shownDate, *m_closeOutWorkerId);
        m_freshDraft = openCloseOutDraft(*m_state, m_shownDate, *m_closeOutWorkerId);
        // A draft kept for the row opens as it was left.
        const CloseOutDraft* kept = nullptr;
        if (m_kept)
            if (const auto it = m_kept->drafts.find(key); it != m_kept->drafts.end())
                kept = &it->second;
        m_editor = new CloseOutEditor(m_store, m_clock, kept ? *kept : m_freshDraft, m_rowsContent);
        connect(m_editor, &CloseOutEditor::done, this, [this, key] { closeOutDone(key); });
        connect(m_editor, &CloseOutEditor::addLineRequested, this, &PlanningView::openLinePicker);
        connect(m_editor, &CloseOutEditor::focusChainChanged, this, &PlanningView::threadTabOrder);
    } else {
        m_editor->setState(m_state);
    }
    if (m_rowsLayout->indexOf(m_editor) != row + 1) {
        m_rowsLayout->removeWidget(m_editor);
        m_rowsLayout->insertWidget(row + 1, m_editor);
    }
    m_editor->show();
    threadTabOrder();
    if (opening)
        revealCloseOutEditor();
}

void PlanningView::revealCloseOutEditor()
{
    if (!m_editor || !isVisible())
        return;
    // The list lays the new editor out, and the scroll area takes its new
    // height, only through posted layout requests: they run now, so that the
    // editor's place is known.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Whole, and above the selection bar; a taller editor shows from its head.
    QScrollBar* scroll = m_scroll->verticalScrollBar();
    const int seen = m_scroll->viewport()->height() - selectionBarRoom();
    const int top = m_editor->y();
    const int value = std::min(top, std::max(scroll->value(), m_editor->geometry().bottom() + 1 - seen));
    scroll->setValue(std::max(value, scroll->minimum()));
}

void PlanningView::dropCloseOutEditor()
{
    if (!m_editor)
        return;
    // The focus inside the editor goes back to its row's button, before
    // the editor hides and would pass it on to whatever comes next.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (m_editor->isAncestorOf(focus) || (m_picker && m_picker->isAncestorOf(focus)))) {
        const int own = m_day.rowOf(m_editor->workerId());
        QWidget* back = own >= 0 && m_rows[std::size_t(own)]->button() ? m_rows[std::size_t(own)]->button()
                                                                       : m_rowsContent;
        back->setFocus(Qt::OtherFocusReason);
    }
    // A picker opened by this editor goes with it.
    if (m_picker && !m_composerCell)
        closeComposer();
    m_rowsLayout->removeWidget(m_editor);
    m_editor->hide();
    // Later: the close-out that closed the row may still be running in it.
    m_editor->deleteLater();
    m_editor = nullptr;
}

void PlanningView::keepCloseOutDraft(bool leftOpen)
{
    if (!m_editor || !m_kept)
        return;
    const CloseOutDraft& draft = m_editor->draft();
    const RowKey key = rowKey(draft.date, draft.workerId);
    if (draft == m_freshDraft || m_state->closedRows.contains(key)) {
        m_kept->drafts.erase(key);
        return;
    }
    m_kept->drafts[key] = draft;
    if (leftOpen)
        m_kept->leftOpen = key;
}

void PlanningView::reopenLeftCloseOut()
{
    if (!m_kept || !m_kept->leftOpen)
        return;
    const auto kept = m_kept->drafts.find(*m_kept->leftOpen);
    if (kept == m_kept->drafts.end()) {
        m_kept->leftOpen.reset();
        return;
    }
    if (kept->second.date != m_shownDate)
        return;
    m_kept->leftOpen.reset();
    const int row = m_day.rowOf(kept->second.workerId);
    if (row < 0 || m_day.rows[std::size_t(row)].button != RowButton::CloseOut)
        return;
    m_closeOutWorkerId = kept->second.workerId;
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::closeOutDone(const std::string& rowKey)
{
    // Recorded, cancelled or closed with ✕: the draft is finished with.
    if (m_kept)
        m_kept->drafts.erase(rowKey);
    if (m_editor && ht::rowKey(m_editor->date(), m_editor->workerId()) == rowKey)
        dropCloseOutEditor();
    m_closeOutWorkerId.reset();
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::closeOutClicked(int row)
{
    const std::string& id = m_day.rows.at(std::size_t(row)).workerId;
    if (m_closeOutWorkerId == id)
        m_closeOutWorkerId.reset();
    else
        m_closeOutWorkerId = id;
    placeCloseOutEditor();
    refreshSelection();
}

void PlanningView::reopenClicked(int row)
{
    const BoardRow& r = m_day.rows.at(std::size_t(row));
    emitBatch({reopenRowDraft(m_shownDate, r.workerId)});
}

// ---- Picker -----------------------------------------------------------------

void PlanningView::plusPressed(int row, int third)
{
    if (!m_day.editable || row < 0 || row >= int(m_day.rows.size()))
        return;
    openComposer(row, third);
}

void PlanningView::openComposer(int row, int third, const std::optional<std::string>& replanAlloc)
{
    closeComposer();
    const BoardRow& r = m_day.rows.at(std::size_t(row));
    m_composerCell = BoardCellRef{r.workerId, third};
    m_composerRow = row;
    m_pickerReturn = m_rowsContent;
    NodePicker::Props props;
    props.placeholder = qstr(r.thirds[std::size_t(third)].label) + QStringLiteral(" — task…");
    props.title = QStringLiteral("Task for ") + qstr(r.name) + QStringLiteral(", ") +
                  qstr(r.thirds[std::size_t(third)].label);
    props.onCancel = [this] { closeComposer(); };
    props.onPick = [this, replanAlloc](const std::string& nodeId) {
        const std::optional<BoardCellRef> cell = m_composerCell;
        // The plan first, then the focus back on the board: a reader told of
        // the cell then reads what it now holds.
        if (cell && m_day.editable) {
            if (replanAlloc)
                emitBatch(replanBlock(*m_state, m_shownDate, *replanAlloc, nodeId, m_clock));
            else
                emitBatch(
                    {planThirds(*m_state, m_shownDate, cell->workerId, nodeId, {cell->third}, m_clock)});
        }
        closeComposer();
    };
    BoardRowWidget* widget = m_rows.at(std::size_t(row));
    m_picker =
        new NodePicker(widget, rectOf(widget->geometry().track.columnsRect(third, third)), std::move(props));
}

void PlanningView::openLinePicker(QWidget* anchor)
{
    closeComposer();
    if (!m_editor || !anchor)
        return;
    // The editor's own placeholder and default area: the picker's defaults.
    m_pickerReturn = anchor;
    NodePicker::Props props;
    props.onCancel = [this] { closeComposer(); };
    props.onPick = [this, editor = QPointer<CloseOutEditor>(m_editor)](const std::string& nodeId) {
        closeComposer();
        if (editor)
            editor->addLine(nodeId);
    };
    m_picker = new NodePicker(anchor, QRectF(anchor->rect()), std::move(props));
}

void PlanningView::closeComposer()
{
    m_composerCell.reset();
    if (m_picker) {
        // The focus goes back where the picker was opened from before the
        // picker hides and would pass it on to the next widget.
        if (QWidget* focus = QApplication::focusWidget();
            m_pickerReturn && m_pickerReturn->isVisible() && (!focus || m_picker->isAncestorOf(focus)))
            m_pickerReturn->setFocus(Qt::OtherFocusReason);
        // Often called from the picker's own handlers: it goes once they return.
        m_picker->hide();
        m_picker->deleteLater();
        m_picker = nullptr;
    }
}

// ---- Selection bar, toast and "Go to date" ------------------------------------

namespace {

constexpr int barGap = 10; // between the selection bar and the list's bottom edge

} // namespace

int PlanningView::selectionBarRoom() const
{
    return m_bar->isHidden() ? 0 : m_bar->sizeHint().height() + 2 * barGap;
}

void PlanningView::placeSelectionBar()
{
    // The list ends in room for the bar, so that it can scroll whatever is
    // at its bottom (the last row, an editor's buttons and footnote) above it.
    const int room = selectionBarRoom();
    if (m_rowsLayout->contentsMargins().bottom() != room)
        m_rowsLayout->setContentsMargins(0, 0, 0, room);
    if (!m_bar->isVisible())
        return;
    const QSize size = m_bar->sizeHint();
    const QRect list = m_scroll->geometry();
    m_bar->setGeometry(list.left() + (list.width() - size.width()) / 2,
                       list.bottom() + 1 - barGap - size.height(), size.width(), size.height());
    m_bar->raise();
}

void PlanningView::setToast(const QString& text)
{
    // The toast goes 2200 ms after its text last changed.
    if (text != m_toast || !m_toastTimer.isActive())
        m_toastTimer.start();
    m_toast = text;
    refreshFooter();
}

GoToDateDialog* PlanningView::goToDateDialog() const
{
    return m_goToDate;
}

void PlanningView::openGoToDate()
{
    if (m_goToDate)
        return;
    m_goToDate = ht::openGoToDate(this, m_shownDate, [this](const DateKey& date) { showDay(date, false); });
}

} // namespace ht
