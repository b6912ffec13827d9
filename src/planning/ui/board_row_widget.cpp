/*
 * Turns one worker's row into a live widget: pointer, drag and tooltip positions are hit-tested
 * against one stored geometry, and the resulting gestures go to the host with the row's index. New
 * content or a new size runs relayout, which computes the geometry, places the button from it and
 * drops the painted row. paintEvent rebuilds that pixmap when its size or scale no longer fits,
 * then draws the drop target and the keyboard cursor over it. The hover and a pending press on the
 * reorder grip are the widget's own state; selection and drops are left to the host.
 */
#include "planning/ui/board_row_widget.h"

#include "areas/ui/area_tree_browser.h"
#include "kit/components.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/board_row_painter.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QToolTip>

namespace ht {

using board::qstr;

namespace {

// A null payload counts as no worker drag, so the drop handlers pass on what the event gives them
// without a test of their own.
bool isWorkerDrag(const QMimeData* mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(board::workerMimeType));
}

} // namespace

BoardRowWidget::BoardRowWidget(BoardRowHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    // Without tracking, moves arrive only while a button is held, and neither the hover nor the
    // cursor shape would follow a free pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    // A press on the board takes the focus from a text field, so the
    // board's keys work at once after typing a filter.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover, true);
}

void BoardRowWidget::setRow(const BoardRow& row, bool editable)
{
    // An unchanged row returns before relayout and so keeps its painted pixmap; a refresh of the
    // whole board then costs little for the rows it did not alter.
    if (editable == m_editable && row == m_row)
        return;
    m_row = row;
    m_editable = editable;
    if (m_row.button == RowButton::None) {
        delete m_button;
        m_button = nullptr;
    } else if (!m_button) {
        m_button = new Button({}, {}, this);
        // The handler reads m_row at the click, not at the connect. One connection thus serves the
        // button while it changes between closing and reopening, and it sends the row's current
        // index.
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (m_row.button == RowButton::Closed)
                m_host.reopenClicked(m_row.index);
            else
                m_host.closeOutClicked(m_row.index);
        });
    }
    if (m_button) {
        const bool closed = m_row.button == RowButton::Closed;
        m_button->setText(qstr(closed ? boardText::closed : boardText::closeOut));
        m_button->setToolTip(closed ? qstr(boardText::closedTip) : QString());
        // Read on its own, each row's button tells whose day it is.
        m_button->setAccessibleName((closed ? QStringLiteral("Closed out ") : QStringLiteral("Close out ")) +
                                    qstr(m_row.name));
        // A closed day is always the ghost variant; the open editor only matters for the other
        // kind. setDecor repeats the choice between the last two when the editor opens or closes,
        // so keep both in step.
        m_button->setVariant(closed                 ? QStringLiteral("ghost sm")
                             : m_decor.closeOutOpen ? QStringLiteral("primary sm")
                                                    : QStringLiteral("sm"));
        // A child created after its parent is already on screen stays hidden until it is shown.
        m_button->show();
    }
    setFixedHeight(int(rowHeightFor(m_row)));
    // A changed height brings a resize event and with it a relayout, but new content at the same
    // height brings none, so the geometry is always recomputed here.
    relayout();
}

void BoardRowWidget::setDecor(RowDecor decor)
{
    if (decor == m_decor)
        return;
    // Has to be read before m_decor is overwritten below.
    const bool editorChanged = decor.closeOutOpen != m_decor.closeOutOpen;
    // The drop target is drawn over the painted row, which a drag then
    // keeps: it changes with the pointer.
    RowDecor sameTarget = decor;
    // With the two overlay fields set back to their old values, the copy equals m_decor only if
    // nothing else differs. When dropThird goes from 1 to 2 alone, the comparison holds and the
    // pixmap stays; if rowSelected changes as well, the row is redrawn.
    sameTarget.dropThird = m_decor.dropThird;
    sameTarget.cursorThird = m_decor.cursorThird;
    const bool targetOnly = sameTarget == m_decor;
    m_decor = std::move(decor);
    if (editorChanged && m_button && m_row.button == RowButton::CloseOut)
        m_button->setVariant(m_decor.closeOutOpen ? QStringLiteral("primary sm") : QStringLiteral("sm"));
    if (targetOnly)
        update();
    else
        redraw();
}

std::optional<int> BoardRowWidget::trackThirdAt(const QPointF& point) const
{
    if (m_row.absent)
        return std::nullopt;
    const BoardRect& t = m_geometry.track.track;
    // Half-open on both axes: the right edge is already outside. The vertical test spans the whole
    // widget, padding included; nodeThirdAt narrows it for drops.
    if (point.x() < t.x || point.x() >= t.right() || point.y() < 0 || point.y() >= height())
        return std::nullopt;
    return thirdAtX(m_row.thirds, point.x(), t.x, t.w);
}

void BoardRowWidget::relayout()
{
    // The order matters: placeButton reads the slot from the new geometry, and the pixmap still
    // shows the old one until redraw drops it.
    m_geometry = rowGeometry(m_row, QSizeF(size()));
    placeButton();
    redraw();
}

void BoardRowWidget::redraw()
{
    // A null pixmap has size 0 × 0, which never matches a visible row, so the next paintEvent
    // draws the row anew.
    m_cache = QPixmap();
    update();
}

void BoardRowWidget::placeButton()
{
    if (!m_button)
        return;
    const QSize hint = m_button->sizeHint();
    const QRectF& slot = m_geometry.button;
    // Right-aligned in the slot and centred in its height, at the button's own size. With the
    // slot's right edge at 800 and its centre at 20, a 70 × 24 button lies at x 730, y 8.
    m_button->setGeometry(int(slot.right()) - hint.width(), int(slot.center().y() - hint.height() / 2.0),
                          hint.width(), hint.height());
}

void BoardRowWidget::resizeEvent(QResizeEvent*)
{
    relayout();
}

bool BoardRowWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const RowHit hit = rowHitAt(m_row, m_geometry, help->pos(), m_editable);
        // Made without a hover, since it only measures here: whether the name is cut and what a
        // block has room for.
        const BoardRowPainter look(m_row, m_geometry, m_decor, m_editable);
        QString tip;
        if (hit.part == RowPart::WorkerGrip)
            tip = qstr(boardText::reorderTip);
        else if (hit.part == RowPart::Label && look.nameIsCut())
            tip = qstr(m_row.name);
        else if (hit.part == RowPart::OffPlan)
            tip = qstr(boardText::offPlanTip);
        else if (hit.part == RowPart::Block) {
            // The handles name their gesture only on a block that shows its
            // name; every other point of a block, and all of a narrow one,
            // tells what it is.
            const std::size_t index = std::size_t(hit.piece);
            // The index comes from the layout's pieces but is used on the blocks, so the two lists
            // must stay in the same order and length.
            const BlockView& block = m_row.blocks[index];
            const bool named = look.contentOf(index).name;
            if (named && hit.zone == BlockZone::Grip)
                tip = qstr(boardText::moveTip);
            else if (named && hit.zone != BlockZone::Body)
                tip = qstr(boardText::resizeTip);
            else
                tip = qstr(block.tooltip) + QStringLiteral(" · ") + qstr(block.hoursText);
        }
        // Hiding takes away a tip left over from another part of the row.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// ---- Pointer --------------------------------------------------------------

void BoardRowWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const RowHit hit = rowHitAt(m_row, m_geometry, event->position(), m_editable);
    switch (hit.part) {
    case RowPart::WorkerGrip:
        // The host hears nothing yet. The press is only remembered, and mouseMoveEvent turns it
        // into a drag once the pointer has gone far enough.
        m_gripPress = event->position();
        break;
    case RowPart::Plus:
        m_host.plusPressed(m_row.index, hit.third);
        break;
    case RowPart::Block:
        // The grip moves and the edges resize the block; neither selects.
        if (hit.zone == BlockZone::Body)
            m_host.blockPressed(m_row.index, m_row.layout.pieces[std::size_t(hit.piece)].allocId, hit.third,
                                shift);
        else if (hit.zone == BlockZone::Grip)
            m_host.gripPressed(m_row.index, hit.piece, event->globalPosition());
        else
            m_host.edgePressed(m_row.index, hit.piece, hit.zone == BlockZone::LeftEdge,
                               event->globalPosition());
        break;
    case RowPart::Track:
    case RowPart::OffPlan:
        m_host.trackPressed(m_row.index, hit.third, shift);
        break;
    case RowPart::Label:
    case RowPart::OutMark:
    case RowPart::Total:
        m_host.rowPressed(m_row.index, shift);
        break;
    case RowPart::None:
        break;
    }
    event->accept();
}

void BoardRowWidget::mouseMoveEvent(QMouseEvent* event)
{
    // While a grip press is pending, moves end in this branch, so the host is not told of them and
    // the hover stays as it was.
    if (m_gripPress && (event->buttons() & Qt::LeftButton)) {
        // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and
        // 4 down starts the drag.
        if ((event->position() - *m_gripPress).manhattanLength() >= QApplication::startDragDistance()) {
            // Reset first, because the drag runs its own event loop and may swallow the release. A
            // press left set would start another drag at a later move.
            m_gripPress.reset();
            startWorkerDrag();
        }
        return;
    }
    // Sent before the test for the row's bounds, so that a selection drag goes on after the
    // pointer has left this row.
    if (event->buttons() & Qt::LeftButton)
        m_host.pointerDragged(event->globalPosition());
    const QPointF p = event->position();
    // A held button keeps sending this row the moves after the pointer has
    // gone on to another row: this one is no longer under it.
    if (!rect().contains(p.toPoint())) {
        clearHover();
        return;
    }
    const RowHit hit = rowHitAt(m_row, m_geometry, p, m_editable);
    const int piece = hit.part == RowPart::Block ? hit.piece : -1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (hit.part == RowPart::WorkerGrip || (hit.part == RowPart::Block && hit.zone == BlockZone::Grip))
        shape = Qt::OpenHandCursor;
    else if (hit.part == RowPart::Block && hit.zone != BlockZone::Body)
        shape = Qt::SizeHorCursor;
    else if (hit.part == RowPart::Plus)
        shape = Qt::PointingHandCursor;
    setCursor(shape);
    // The first test also guards the last one, which reads m_hover. Moving within one block
    // changes neither the piece nor the grip test, so no paint is scheduled.
    const bool changed = !m_hover || piece != m_hoverPiece ||
                         (m_geometry.grip.contains(p) != m_geometry.grip.contains(*m_hover));
    m_hover = p;
    m_hoverPiece = piece;
    // A later paint draws the pointer where it is now, as it always has.
    m_cache = QPixmap();
    if (changed)
        update();
}

void BoardRowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the grip that never became a drag ends here without effect.
    m_gripPress.reset();
    if (event->button() == Qt::LeftButton)
        m_host.buttonReleased();
}

void BoardRowWidget::leaveEvent(QEvent*)
{
    clearHover();
}

void BoardRowWidget::clearHover()
{
    // Spares the redraw when there is no hover to clear, as on each move of a held button outside
    // the row.
    if (!m_hover && m_hoverPiece < 0)
        return;
    m_hover.reset();
    m_hoverPiece = -1;
    redraw();
}

void BoardRowWidget::followPointer(const QWidget* under)
{
    // The row's button is a child widget, so a pointer over it still counts as over the row.
    if (!under || (under != this && !isAncestorOf(under))) {
        clearHover();
        return;
    }
    const QPointF p = mapFromGlobal(QCursor::pos());
    const RowHit hit = rowHitAt(m_row, m_geometry, p, m_editable);
    const int piece = hit.part == RowPart::Block ? hit.piece : -1;
    const bool changed = !m_hover || piece != m_hoverPiece;
    m_hover = p;
    m_hoverPiece = piece;
    m_cache = QPixmap();
    if (changed)
        update();
}

void BoardRowWidget::startWorkerDrag()
{
    // The drag takes ownership of the payload, and Qt deletes the drag object once it is over.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(board::workerMimeType), qstr(m_row.workerId).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab(QRect(0, 0, int(boardColumns::label), height())));
    // The picture is the label column, held at the grip's centre, so it hangs under the pointer as
    // the row did when grabbed.
    drag->setHotSpot(QPoint(int(m_geometry.grip.center().x()), height() / 2));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // exec returns only when the drag has been dropped or cancelled, so this reaches the host in
    // both cases.
    m_host.workerDragEnded();
}

// ---- Drops ----------------------------------------------------------------

std::optional<int> BoardRowWidget::nodeThirdAt(const QPointF& point) const
{
    // Only the band inside the row's padding takes a node, and none does while the board is not
    // editable.
    if (!m_host.boardEditable() || point.y() < m_geometry.trackArea.top() ||
        point.y() >= m_geometry.trackArea.bottom())
        return std::nullopt;
    return trackThirdAt(point);
}

void BoardRowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (isWorkerDrag(mime)) {
        // An enter event is also a move event, so one branch answers both for a worker.
        dragMoveEvent(event);
        return;
    }
    // A node drag is taken wherever it enters the row, usually over the
    // label column on its way to the track: a row that refuses the enter is
    // sent no more moves, so the track would never see the pointer arrive.
    if (nodeIdFromMime(mime) && m_host.boardEditable() && !m_row.absent) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_host.nodeDragOver(m_row.index, nodeThirdAt(event->position()));
        return;
    }
    event->ignore();
}

void BoardRowWidget::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPointF p = event->position();
    if (isWorkerDrag(mime)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The half under the pointer tells the host on which side of this row the worker would go:
        // in a row 40 high, y 19 is the upper half and y 20 the lower.
        m_host.workerDragOver(m_row.index, p.y() >= height() / 2.0);
        return;
    }
    // The third is decided on every move; off the track (label or total
    // column) there is none and a release there drops nothing.
    const std::optional<int> third = nodeIdFromMime(mime) ? nodeThirdAt(p) : std::nullopt;
    // Reported even without a third, so that the host can take the tint off a cell the pointer has
    // left.
    m_host.nodeDragOver(m_row.index, third);
    if (third) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void BoardRowWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    // A leave event carries no payload, so both kinds of drag are ended.
    m_host.workerDragLeft(m_row.index);
    m_host.nodeDragOver(m_row.index, std::nullopt);
}

void BoardRowWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPointF p = event->position();
    if (isWorkerDrag(mime)) {
        const QString id = QString::fromUtf8(mime->data(QString::fromLatin1(board::workerMimeType)));
        event->setDropAction(Qt::MoveAction);
        event->accept();
        m_host.workerDropped(m_row.index, id, p.y() >= height() / 2.0);
        return;
    }
    // The target is cleared first, so no tint remains if the drop is refused below.
    m_host.nodeDragOver(m_row.index, std::nullopt);
    const auto nodeId = nodeIdFromMime(mime);
    // Worked out from the drop's own position, not from the last move.
    if (const std::optional<int> third = nodeId ? nodeThirdAt(p) : std::nullopt) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_host.nodeDropped(m_row.index, *third, *nodeId);
        return;
    }
    event->ignore();
}

// ---- Painting -------------------------------------------------------------

void BoardRowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Holds references to the row, geometry and decor, so it is made afresh for each paint and not
    // kept.
    const BoardRowPainter row(m_row, m_geometry, m_decor, m_editable, m_hover, m_hoverPiece);
    // The scale of what is painted on decides the cache's: the screen's, or
    // that of a grab or render into a pixmap of another ratio, which would
    // otherwise stretch a 1x cache and blur it.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal dpr = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // Size and scale are both compared. A row of 600 × 40 at a ratio of 1.5 needs 900 × 60 pixels;
    // after a move to a screen of ratio 1 that pixmap no longer fits and is drawn again.
    if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(dpr);
        // A new pixmap's contents are undefined; the transparent fill also lets the background
        // show where the row paints nothing.
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        row.paintRow(cachePainter, QSizeF(size()));
    }
    painter.drawPixmap(0, 0, m_cache);
    row.paintOverlay(painter);
}

} // namespace ht
