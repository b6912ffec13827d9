#include "planning/ui/board_row_widget.h"

#include "areas/ui/area_tree_browser.h"
#include "areas/ui/worker_avatar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"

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

#include <algorithm>
#include <cmath>

namespace ht {

using board::qstr;
using board::token;

namespace {

constexpr qreal gripX = 4;
constexpr qreal gripWidth = 13;
constexpr qreal avatarX = 18;
constexpr qreal avatarSize = 25;
constexpr qreal nameX = 51;
constexpr qreal totalPadRight = 14;
constexpr qreal blockRadius = 6;
constexpr qreal cellRadius = 7;
const style::TextStyle nameText{12.5, 600}; // the worker's name in the label column

QRectF toQ(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// The "+ {hours} h" text, in smaller figures where the third is narrow.
style::TextStyle plusTextStyle(const QString& text, qreal width)
{
    for (qreal px : {10.5, 9.5, 9.0}) {
        const style::TextStyle ts = board::figureText(px, 500);
        if (style::textWidth(text, ts) + 8 <= width)
            return ts;
    }
    return board::figureText(8.5, 500);
}

// The drop target's third cell, tinted over the painted row.
void paintDropTarget(QPainter& painter, const BoardRow& row, const RowGeometry& geometry,
                     const RowDecor& decor)
{
    if (!decor.dropThird || row.absent)
        return;
    for (const ThirdCell& cell : row.emptyCells) {
        if (cell.third != *decor.dropThird || cell.off)
            continue;
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = toQ(geometry.track.columnsRect(cell.third, cell.third));
        board::roundedBox(painter, r, cellRadius, token("green", 0x1f), style::colour("green"), 1.5);
    }
}

bool isWorkerDrag(const QMimeData* mime)
{
    return mime && mime->hasFormat(QString::fromLatin1(board::workerMimeType));
}

// The keyboard's cell, ringed like a focused control: the third across all
// lanes, or the out-mark strip of an absent row.
void paintCursor(QPainter& painter, const BoardRow& row, const RowGeometry& geometry, const RowDecor& decor)
{
    if (!decor.cursorThird)
        return;
    const QRectF cell = row.absent ? geometry.outMark
                                   : toQ(geometry.track.columnsRect(*decor.cursorThird, *decor.cursorThird));
    painter.setRenderHint(QPainter::Antialiasing);
    // Outside the selection frame, which may stand on the same cell.
    board::roundedBox(painter, cell.adjusted(-4, -4, 4, 4), cellRadius + 4, QColor(), style::colour("focus"),
                      2);
}

} // namespace

qreal rowHeightFor(const BoardRow& row)
{
    const qreal track = row.absent ? 0 : trackHeightFor(row.trackLanes, boardColumns::gap);
    return std::ceil(std::max(boardColumns::minInner, track) + 2 * boardColumns::padY);
}

RowGeometry rowGeometry(const BoardRow& row, const QSizeF& size)
{
    using namespace boardColumns;
    RowGeometry g;
    const qreal h = size.height();
    const qreal midY = h / 2;
    g.grip = {gripX, midY - 9, gripWidth, 18};
    g.avatar = {avatarX, midY - avatarSize / 2, avatarSize, avatarSize};
    g.name = {nameX, midY - 16, label - nameX - 6, 17};
    g.sub = {nameX, midY + 1, label - nameX - 6, 14};

    const qreal trackLeft = label + trackInset;
    const qreal trackRight = std::max(trackLeft, size.width() - total - trackInset);
    g.trackArea = {trackLeft, padY, trackRight - trackLeft, std::max<qreal>(0, h - 2 * padY)};
    if (row.absent) {
        g.outMark = g.trackArea;
    } else {
        g.track = trackGeometry(
            row, {g.trackArea.x(), g.trackArea.y(), g.trackArea.width(), g.trackArea.height()}, gap);
        for (const ThirdCell& cell : row.emptyCells) {
            if (cell.buttonText.empty()) {
                g.plusButtons.emplace_back();
                continue;
            }
            const QRectF column = toQ(g.track.columnsRect(cell.third, cell.third));
            const qreal w =
                std::min(column.width() - 4,
                         style::textWidth(qstr(cell.buttonText), board::figureText(10.5, 500)) + 16);
            const qreal bh = std::min<qreal>(22, column.height() - 6);
            g.plusButtons.emplace_back(column.center().x() - w / 2, column.center().y() - bh / 2,
                                       std::max<qreal>(0, w), std::max<qreal>(0, bh));
        }
    }

    const qreal totalLeft = size.width() - total;
    const qreal textH = 18;
    const bool hasButton = row.button != RowButton::None;
    const qreal buttonH = 24;
    const qreal groupH = textH + (hasButton ? 4 + buttonH : 0);
    const qreal top = std::round((h - groupH) / 2);
    g.totalText = {totalLeft, top, total - totalPadRight, textH};
    if (hasButton)
        g.button = {totalLeft, top + textH + 4, total - totalPadRight, buttonH};
    return g;
}

RowHit rowHitAt(const BoardRow& row, const RowGeometry& g, const QPointF& p, bool editable)
{
    using namespace boardColumns;
    RowHit hit;
    if (p.x() < label) {
        hit.part = g.grip.contains(p) ? RowPart::WorkerGrip : RowPart::Label;
        return hit;
    }
    if (row.absent) {
        hit.part = g.outMark.contains(p) ? RowPart::OutMark : RowPart::Label;
        return hit;
    }
    const BoardRect& track = g.track.track;
    if (p.x() < track.x || p.x() >= track.right() || p.y() < track.y || p.y() >= track.bottom()) {
        hit.part = p.x() >= track.right() ? RowPart::Total : RowPart::Label;
        return hit;
    }
    hit.third = thirdAtX(row.thirds, p.x(), track.x, track.w);
    for (std::size_t i = 0; i < g.plusButtons.size(); ++i) {
        if (!g.plusButtons[i].isNull() && g.plusButtons[i].contains(p)) {
            hit.part = RowPart::Plus;
            hit.third = row.emptyCells[i].third;
            return hit;
        }
    }
    if (const auto block = blockAt(g.track, row.layout, p.x(), p.y(), editable)) {
        hit.part = RowPart::Block;
        hit.piece = block->piece;
        hit.zone = block->zone;
        return hit;
    }
    if (!row.offPlan.empty() && toQ(g.track.offPlanRect()).contains(p)) {
        hit.part = RowPart::OffPlan;
        return hit;
    }
    hit.part = RowPart::Track;
    return hit;
}

BoardRowWidget::BoardRowWidget(BoardRowHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    // A press on the board takes the focus from a text field, so the
    // board's keys work at once after typing a filter.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover, true);
}

void BoardRowWidget::setRow(const BoardRow& row, bool editable)
{
    if (editable == m_editable && row == m_row)
        return;
    m_row = row;
    m_editable = editable;
    if (m_row.button == RowButton::None) {
        delete m_button;
        m_button = nullptr;
    } else if (!m_button) {
        m_button = new Button({}, {}, this);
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
        m_button->setVariant(closed                 ? QStringLiteral("ghost sm")
                             : m_decor.closeOutOpen ? QStringLiteral("primary sm")
                                                    : QStringLiteral("sm"));
        m_button->show();
    }
    setFixedHeight(int(rowHeightFor(m_row)));
    relayout();
}

void BoardRowWidget::setDecor(RowDecor decor)
{
    if (decor == m_decor)
        return;
    const bool editorChanged = decor.closeOutOpen != m_decor.closeOutOpen;
    // The drop target is drawn over the painted row, which a drag then
    // keeps: it changes with the pointer.
    RowDecor sameTarget = decor;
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
    if (point.x() < t.x || point.x() >= t.right() || point.y() < 0 || point.y() >= height())
        return std::nullopt;
    return thirdAtX(m_row.thirds, point.x(), t.x, t.w);
}

void BoardRowWidget::relayout()
{
    m_geometry = rowGeometry(m_row, QSizeF(size()));
    placeButton();
    redraw();
}

void BoardRowWidget::redraw()
{
    m_cache = QPixmap();
    update();
}

void BoardRowWidget::placeButton()
{
    if (!m_button)
        return;
    const QSize hint = m_button->sizeHint();
    const QRectF& slot = m_geometry.button;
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
        QString tip;
        if (hit.part == RowPart::WorkerGrip)
            tip = qstr(boardText::reorderTip);
        else if (hit.part == RowPart::Label && nameIsCut())
            tip = qstr(m_row.name);
        else if (hit.part == RowPart::OffPlan)
            tip = qstr(boardText::offPlanTip);
        else if (hit.part == RowPart::Block) {
            // The handles name their gesture only on a block that shows its
            // name; every other point of a block, and all of a narrow one,
            // tells what it is.
            const std::size_t index = std::size_t(hit.piece);
            const BlockView& block = m_row.blocks[index];
            const bool named = contentOf(index).name;
            if (named && hit.zone == BlockZone::Grip)
                tip = qstr(boardText::moveTip);
            else if (named && hit.zone != BlockZone::Body)
                tip = qstr(boardText::resizeTip);
            else
                tip = qstr(block.tooltip) + QStringLiteral(" · ") + qstr(block.hoursText);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

bool BoardRowWidget::nameIsCut() const
{
    return style::textWidth(qstr(m_row.name), nameText) > m_geometry.name.width() + 0.5;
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
    if (m_gripPress && (event->buttons() & Qt::LeftButton)) {
        if ((event->position() - *m_gripPress).manhattanLength() >= QApplication::startDragDistance()) {
            m_gripPress.reset();
            startWorkerDrag();
        }
        return;
    }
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
    if (!m_hover && m_hoverPiece < 0)
        return;
    m_hover.reset();
    m_hoverPiece = -1;
    redraw();
}

void BoardRowWidget::followPointer(const QWidget* under)
{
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
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(board::workerMimeType), qstr(m_row.workerId).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab(QRect(0, 0, int(boardColumns::label), height())));
    drag->setHotSpot(QPoint(int(m_geometry.grip.center().x()), height() / 2));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    m_host.workerDragEnded();
}

// ---- Drops ----------------------------------------------------------------

std::optional<int> BoardRowWidget::nodeThirdAt(const QPointF& point) const
{
    if (!m_host.boardEditable() || point.y() < m_geometry.trackArea.top() ||
        point.y() >= m_geometry.trackArea.bottom())
        return std::nullopt;
    return trackThirdAt(point);
}

void BoardRowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (isWorkerDrag(mime)) {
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
        m_host.workerDragOver(m_row.index, p.y() >= height() / 2.0);
        return;
    }
    // The third is decided on every move; off the track (label or total
    // column) there is none and a release there drops nothing.
    const std::optional<int> third = nodeIdFromMime(mime) ? nodeThirdAt(p) : std::nullopt;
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
    m_host.nodeDragOver(m_row.index, std::nullopt);
    const auto nodeId = nodeIdFromMime(mime);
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
    // The scale of what is painted on decides the cache's: the screen's, or
    // that of a grab or render into a pixmap of another ratio, which would
    // otherwise stretch a 1x cache and blur it.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal dpr = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        paintRow(cachePainter);
    }
    painter.drawPixmap(0, 0, m_cache);
    paintDropTarget(painter, m_row, m_geometry, m_decor);
    paintCursor(painter, m_row, m_geometry, m_decor);
}

void BoardRowWidget::paintRow(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    if (m_decor.rowSelected) {
        painter.fillRect(all, token("green", 0x14));
        painter.fillRect(QRectF(0, 0, boardColumns::label, height()), token("green", 0x24));
        painter.setPen(QPen(token("green", 0x40), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setPen(QPen(style::colour("line"), 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    paintLabel(painter);
    if (m_row.absent)
        paintOutMark(painter);
    else
        paintTrack(painter);
    paintTotal(painter);

    if (m_decor.reorderBelow) {
        const qreal y = *m_decor.reorderBelow ? height() - 2 : 0;
        painter.fillRect(QRectF(0, y, width(), 2), style::colour("green"));
    }
}

void BoardRowWidget::paintLabel(QPainter& painter) const
{
    if (m_hover)
        style::drawText(painter, m_geometry.grip, Qt::AlignCenter, QStringLiteral("⠿"), board::bodyText(13),
                        style::colour(m_geometry.grip.contains(*m_hover) ? "ink-3" : "muted-2"));
    paintAvatar(painter, m_geometry.avatar, workerAvatar(qstr(m_row.workerId), qstr(m_row.name)));
    style::drawText(painter, m_geometry.name, Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.name), nameText,
                    style::colour("ink"));
    style::drawText(painter, m_geometry.sub, Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.subLine),
                    board::bodyText(10.5), style::colour(m_row.mark ? "ink-3" : "muted"));
}

void BoardRowWidget::paintTrack(QPainter& painter) const
{
    const TrackGeometry& g = m_geometry.track;
    for (std::size_t i = 0; i < m_row.emptyCells.size(); ++i) {
        const ThirdCell& cell = m_row.emptyCells[i];
        const QRectF r = toQ(g.columnsRect(cell.third, cell.third));
        board::roundedBox(painter, r, cellRadius, token("ink", 0x06), style::colour("line-strong"), 1, true);
        if (cell.off) {
            board::hatch(painter, r, cellRadius, token("muted-2", 0x80), 7, 1);
            style::drawText(painter, r, Qt::AlignCenter, qstr(boardText::offThird),
                            board::bodyText(10.5, 500), style::colour("muted"));
        } else if (!m_geometry.plusButtons[i].isNull()) {
            const QRectF b = m_geometry.plusButtons[i];
            const bool hot = m_hover && b.contains(*m_hover);
            board::roundedBox(painter, b, 7, style::colour(hot ? "white" : "paper"),
                              style::colour("line-strong"));
            const QString text = qstr(cell.buttonText);
            style::drawText(painter, b, Qt::AlignCenter, text, plusTextStyle(text, b.width()),
                            style::colour(hot ? "green-deep" : "ink-3"));
        }
    }
    for (std::size_t i = 0; i < m_row.blocks.size(); ++i)
        if (m_decor.liftedAlloc.empty() || m_row.blocks[i].piece.allocId != m_decor.liftedAlloc)
            paintBlock(painter, i);
    if (!m_row.offPlan.empty())
        paintOffPlan(painter);
    if (m_decor.frame) {
        const QRectF r =
            toQ(g.columnsRect(m_decor.frame->first, m_decor.frame->second)).adjusted(-2, -2, 2, 2);
        board::roundedBox(painter, r, 8, token("green", 0x12), style::colour("green"), 1.5);
    }
}

board::BlockContent BoardRowWidget::contentOf(std::size_t index) const
{
    const BlockView& block = m_row.blocks[index];
    const QRectF r = toQ(m_geometry.track.pieceRect(block.piece));
    return board::blockContent(r.width(), style::textWidth(qstr(block.name), board::bodyText(11.5, 600)),
                               style::textWidth(qstr(block.hoursText), board::figureText(10)), m_editable,
                               blockGripWidth);
}

void BoardRowWidget::paintBlock(QPainter& painter, std::size_t index) const
{
    const BlockView& block = m_row.blocks[index];
    const QRectF r = toQ(m_geometry.track.pieceRect(block.piece));
    const bool selected = index < m_decor.pieceSelected.size() && m_decor.pieceSelected[index];
    const bool hovered = int(index) == m_hoverPiece;
    painter.save();
    const board::BlockColours colours =
        board::blockColours(style::hexColour(block.colour), block.solid, block.complete);
    board::roundedBox(painter, r, blockRadius, colours.fill, QColor());
    if (selected) {
        board::roundedBox(painter, r.adjusted(-2, -2, 2, 2), blockRadius + 2, QColor(),
                          style::colour("paper"), 1.5);
        board::roundedBox(painter, r, blockRadius, QColor(), style::colour("ink"), 1.5);
    }
    if (hovered && m_editable)
        board::roundedBox(painter, r, blockRadius, token("white", 0x2e), QColor());

    const QColor ink = colours.text;
    const style::TextStyle hoursStyle = board::figureText(10);
    const style::TextStyle nameStyle = board::bodyText(11.5, 600);
    const QString name = qstr(block.name);
    const QString hours = qstr(block.hoursText);
    const board::BlockContent content = contentOf(index);
    if (content.grip) {
        painter.save();
        painter.setOpacity(painter.opacity() * (hovered ? 1.0 : 0.5));
        style::drawText(painter, QRectF(r.left() + 4, r.top(), blockGripWidth - 6, r.height()),
                        Qt::AlignCenter, QStringLiteral("⠿"), board::bodyText(12), ink);
        painter.restore();
    }
    if (content.name) {
        const QRectF nameRect(r.left() + content.nameLeft, r.top(), content.nameWidth, r.height());
        if (colours.halo) {
            // A faint paper halo keeps dark text legible on any tint.
            const QColor halo = token("white", 0x8c);
            for (const QPointF d : {QPointF(0.6, 0), QPointF(-0.6, 0), QPointF(0, 0.6), QPointF(0, -0.6)})
                style::drawText(painter, nameRect.translated(d), Qt::AlignLeft | Qt::AlignVCenter, name,
                                nameStyle, halo);
        }
        style::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter, name, nameStyle, ink);
    }
    if (content.hours) {
        const QRectF hoursRect(r.right() - board::blockPad - content.hoursWidth, r.top(), content.hoursWidth,
                               r.height());
        style::drawText(painter, hoursRect, Qt::AlignRight | Qt::AlignVCenter, hours, hoursStyle, ink);
    }
    painter.restore();
}

void BoardRowWidget::paintOffPlan(QPainter& painter) const
{
    const QRectF r = toQ(m_geometry.track.offPlanRect());
    board::roundedBox(painter, r, blockRadius, token("amber", 0x17), style::colour("amber"), 1, true);
    const style::TextStyle text = board::bodyText(11, 500);
    const QColor ink = style::colour("amber-deep");
    const QString tail = qstr(boardText::offPlan);
    const qreal tailW = style::textWidth(tail, text);
    qreal x = r.left() + 9;
    const qreal limit = r.right() - 9 - tailW - 10;
    for (const OffPlanItem& item : m_row.offPlan) {
        if (x >= limit)
            break;
        const QString t = qstr(item.text);
        const qreal w = std::min(style::textWidth(t, text), limit - x);
        style::drawText(painter, QRectF(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, t, text,
                        ink);
        x += w + 14;
    }
    painter.save();
    painter.setOpacity(0.7);
    style::drawText(painter, QRectF(r.right() - 9 - tailW, r.top(), tailW, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, tail, text, ink);
    painter.restore();
}

void BoardRowWidget::paintOutMark(QPainter& painter) const
{
    const QRectF r = m_geometry.outMark;
    board::roundedBox(painter, r, cellRadius, QColor(), QColor());
    board::hatch(painter, r, cellRadius, token("red", 0x14), 16, 8);
    board::roundedBox(painter, r, cellRadius, QColor(), token("red", 0x59), 1, true);
    const qreal dot = 7;
    const QRectF dotRect(r.left() + 14, r.center().y() - dot / 2, dot, dot);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::colour("red"));
    painter.drawEllipse(dotRect);
    painter.restore();
    style::drawText(painter,
                    QRectF(dotRect.right() + 8, r.top(), r.right() - dotRect.right() - 20, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.outMarkText), board::bodyText(12, 600),
                    style::colour("red-deep"));
}

void BoardRowWidget::paintTotal(QPainter& painter) const
{
    style::drawText(painter, m_geometry.totalText, Qt::AlignRight | Qt::AlignVCenter, qstr(m_row.totalText),
                    board::figureText(13, 500), style::colour(m_row.totalOffBudget ? "amber-deep" : "ink-2"));
}

} // namespace ht
