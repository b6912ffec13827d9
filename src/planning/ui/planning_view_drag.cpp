#include "planning/ui/planning_view.h"

#include "planning/ui/board_paint.h"
#include "state/store.h"

#include <QVBoxLayout>

#include <algorithm>

// The board's drags and drops: moving and resizing a block, reordering the
// workers' rows, and a task dropped from the tree onto a third.
namespace ht {

using board::rectOf;

void PlanningView::checkGestures()
{
    // An allocation taken back under a drag (undo by the keyboard) ends the
    // drag quietly: no events, the rows as the state has them.
    const std::string& moved =
        m_move->state() != BlockMoveGesture::State::Idle ? m_move->drag().allocId : m_move->liftedAlloc();
    if (!moved.empty() && (!m_state->allocations.contains(moved) || !m_day.editable))
        m_move->cancel();
    if (const auto& drag = m_resize->drag();
        drag && (!m_state->allocations.contains(drag->allocId) || !m_day.editable))
        m_resize->cancel();
}

// ---- Move and resize --------------------------------------------------------

void PlanningView::gripPressed(int row, int piece, const QPointF& globalPos)
{
    if (!m_day.editable || row < 0 || row >= int(m_rows.size()))
        return;
    const BoardRow& shown = m_rows[std::size_t(row)]->row();
    m_move->press(shown.layout.pieces.at(std::size_t(piece)).allocId, globalPos);
}

void PlanningView::edgePressed(int row, int piece, bool leftEdge, const QPointF&)
{
    if (!m_day.editable || row < 0 || row >= int(m_rows.size()))
        return;
    BoardRowWidget* widget = m_rows[std::size_t(row)];
    const BoardRow& shown = widget->row();
    const BlockPiece& p = shown.layout.pieces.at(std::size_t(piece));
    const BoardRect& track = widget->geometry().track.track;
    // Remembered in global coordinates: the drag may leave the row.
    const double left = widget->mapToGlobal(QPointF(track.x, 0)).x();
    m_resize->press(startResize(p.allocId, shown.workerId, p.start, p.last(), leftEdge, left, track.w,
                                {shown.thirds[0].hours, shown.thirds[1].hours, shown.thirds[2].hours}));
}

std::optional<BoardCellRef> PlanningView::moveTargetAt(const QPointF& globalPos)
{
    if (!m_day.editable)
        return std::nullopt;
    // The topmost widget of the window under the pointer; the moving block
    // lets it through.
    QWidget* top = window();
    for (QWidget* w = top->childAt(top->mapFromGlobal(globalPos.toPoint())); w; w = w->parentWidget()) {
        auto* row = qobject_cast<BoardRowWidget*>(w);
        if (!row)
            continue;
        if (std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end())
            return std::nullopt;
        const QPointF local = row->mapFromGlobal(globalPos);
        const QRectF& area = row->geometry().trackArea;
        const auto third = row->trackThirdAt(local);
        if (!third || local.y() < area.top() || local.y() >= area.bottom())
            return std::nullopt;
        return BoardCellRef{row->row().workerId, *third};
    }
    return std::nullopt;
}

void PlanningView::moveDecorChanged(const std::optional<BoardCellRef>& oldTarget)
{
    // Only the rows concerned: the old and new target, and where the block is lifted.
    const std::string& lifted = m_move->liftedAlloc();
    const Allocation* allocation = lifted.empty() ? nullptr : m_state->allocations.find(lifted);
    const auto& target = m_move->drag().target;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const std::string& worker = m_day.rows[i].workerId;
        if ((oldTarget && oldTarget->workerId == worker) || (target && target->workerId == worker) ||
            !m_rows[i]->decor().liftedAlloc.empty() || (allocation && allocation->workerId == worker))
            refreshDecor(int(i));
    }
}

std::vector<LiftedPiece> PlanningView::liftPieces(const std::string& allocId)
{
    std::vector<LiftedPiece> pieces;
    const Allocation* allocation = m_state->allocations.find(allocId);
    const int row = allocation ? m_day.rowOf(allocation->workerId) : -1;
    if (row < 0)
        return pieces;
    // Rows below a row that changed height may not have moved yet.
    m_rowsLayout->activate();
    BoardRowWidget* widget = m_rows[std::size_t(row)];
    for (const BlockPiece& piece : widget->row().layout.pieces) {
        if (piece.allocId != allocId)
            continue;
        const QRect r = rectOf(widget->geometry().track.pieceRect(piece)).toAlignedRect();
        pieces.push_back({QRect(widget->mapTo(window(), r.topLeft()), r.size()), widget->grab(r)});
    }
    return pieces;
}

void PlanningView::moveReleased(const std::string& allocId, const BoardCellRef& target)
{
    if (!m_day.editable)
        return;
    if (const auto draft = moveBlock(*m_state, m_shownDate, allocId, target.workerId, target.third))
        emitBatch({*draft});
}

void PlanningView::resizePreviewChanged(const std::string& workerId)
{
    const int index = m_day.rowOf(workerId);
    if (index < 0)
        return;
    showRow(index);
    refreshDecor(index);
}

void PlanningView::resizeReleased(const ResizeDrag& drag)
{
    std::vector<EventDraft> drafts;
    if (m_day.editable)
        drafts = resizeRelease(*m_state, m_shownDate, drag);
    if (drafts.empty()) {
        // Nothing to emit: the row goes back to what the state holds.
        resizePreviewChanged(drag.workerId);
        return;
    }
    emitBatch(drafts);
}

// ---- Drops onto the rows -----------------------------------------------------

void PlanningView::workerDragOver(int row, bool lowerHalf)
{
    const ReorderMark mark{row, lowerHalf};
    if (m_reorderMark == mark)
        return;
    m_reorderMark = mark;
    refreshSelection();
}

void PlanningView::workerDragLeft(int row)
{
    if (!m_reorderMark || m_reorderMark->row != row)
        return;
    m_reorderMark.reset();
    refreshSelection();
}

void PlanningView::workerDragEnded()
{
    if (!m_reorderMark)
        return;
    m_reorderMark.reset();
    refreshSelection();
}

void PlanningView::workerDropped(int row, const QString& workerId, bool lowerHalf)
{
    m_reorderMark.reset();
    const std::string id = workerId.toStdString();
    // Only a worker that has a row here can be placed among the rows.
    if (m_day.rowOf(id) < 0) {
        refreshSelection();
        return;
    }
    if (const auto draft = reorderDraft(m_day, id, row, lowerHalf))
        emitBatch({*draft});
    else
        refreshSelection();
}

void PlanningView::nodeDragOver(int row, std::optional<int> third)
{
    const std::string& worker = m_day.rows.at(std::size_t(row)).workerId;
    std::optional<BoardCellRef> cell;
    if (third)
        cell = BoardCellRef{worker, *third};
    else if (m_dropCell && m_dropCell->workerId != worker)
        cell = m_dropCell; // another row's target stays until that row lets go
    if (cell == m_dropCell)
        return;
    m_dropCell = cell;
    refreshSelection();
}

void PlanningView::nodeDropped(int row, int third, const QString& nodeId)
{
    m_dropCell.reset();
    if (!m_day.editable || nodeId.isEmpty()) {
        refreshSelection();
        return;
    }
    const std::string& worker = m_day.rows.at(std::size_t(row)).workerId;
    emitBatch({planThirds(*m_state, m_shownDate, worker, nodeId.toStdString(), {third}, m_clock)});
}

} // namespace ht
