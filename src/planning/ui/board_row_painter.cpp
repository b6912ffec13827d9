/*
 * Paints one board row in two passes. paintRow draws the selection tint, the label, then either
 * the track or the out-mark, the total and the reorder line; paintOverlay adds the drop target and
 * the keyboard cursor on top of a row already drawn. Positions come from the geometry, texts from
 * the row, and passing states such as selection, frame and lifted block from the decor. Within a
 * pass later steps cover earlier ones, so their order is part of the look.
 */
#include "planning/ui/board_row_painter.h"

#include "areas/ui/worker_avatar.h"
#include "kit/components.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/board_row_widget.h"

#include <QPainter>

#include <algorithm>

namespace ht {

using board::qstr;
using board::rectOf;
using board::token;

namespace {

constexpr qreal blockRadius = 6;
constexpr qreal cellRadius = 7;
const style::TextStyle nameText{12.5, 600}; // the worker's name in the label column

// The "+ {hours} h" text, in smaller figures where the third is narrow.
style::TextStyle plusTextStyle(const QString& text, qreal width)
{
    // The first size whose text fits with 8 px to spare wins. In a 45 px button a text 40 px wide
    // at 10.5 and 36 px at 9.5 takes 9.5, since 48 is too wide and 44 is not. The smallest size
    // below is the fallback and is not measured.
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
    // An absent row has no track geometry, so there is no third to tint.
    if (!decor.dropThird || row.absent)
        return;
    for (const ThirdCell& cell : row.emptyCells) {
        // Just an empty third that is not off gets the tint; a target third missing from the empty
        // cells stays as painted.
        if (cell.third != *decor.dropThird || cell.off)
            continue;
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rectOf(geometry.track.columnsRect(cell.third, cell.third));
        board::roundedBox(painter, r, cellRadius, token("green", 0x1f), style::colour("green"), 1.5);
    }
}

// The keyboard's cell, ringed like a focused control: the third across all
// lanes, or the out-mark strip of an absent row.
void paintCursor(QPainter& painter, const BoardRow& row, const RowGeometry& geometry, const RowDecor& decor)
{
    if (!decor.cursorThird)
        return;
    // An absent row has no columns, so its whole strip is ringed whichever third the cursor holds.
    const QRectF cell = row.absent
                            ? geometry.outMark
                            : rectOf(geometry.track.columnsRect(*decor.cursorThird, *decor.cursorThird));
    // The overlay may come through another painter than the row did, so smoothing is switched on
    // here again. The ring's radius grows by the same 4 px as its rectangle, which keeps its
    // corners parallel to the cell's.
    painter.setRenderHint(QPainter::Antialiasing);
    // Outside the selection frame, which may stand on the same cell.
    board::roundedBox(painter, cell.adjusted(-4, -4, 4, 4), cellRadius + 4, QColor(), style::colour("focus"),
                      2);
}

} // namespace

// Row, geometry and decor are kept by reference and must outlive this object. The hover point is
// copied, so the default argument may be a temporary.
BoardRowPainter::BoardRowPainter(const BoardRow& row, const RowGeometry& geometry, const RowDecor& decor,
                                 bool editable, const std::optional<QPointF>& hover, int hoverPiece)
    : m_row(row), m_geometry(geometry), m_decor(decor), m_editable(editable), m_hover(hover),
      m_hoverPiece(hoverPiece)
{
}

void BoardRowPainter::paintOverlay(QPainter& painter) const
{
    paintDropTarget(painter, m_row, m_geometry, m_decor);
    paintCursor(painter, m_row, m_geometry, m_decor);
}

bool BoardRowPainter::nameIsCut() const
{
    // Measured in the style paintLabel draws with, so the answer matches what is seen. The half
    // pixel absorbs rounding: with the 129 px name box a text counts as cut from just over 129.5
    // px.
    return style::textWidth(qstr(m_row.name), nameText) > m_geometry.name.width() + 0.5;
}

void BoardRowPainter::paintRow(QPainter& painter, const QSizeF& size) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), size);
    if (m_decor.rowSelected) {
        // The two translucent greens add up in the label column, which therefore looks stronger
        // than the rest of a selected row.
        painter.fillRect(all, token("green", 0x14));
        painter.fillRect(QRectF(0, 0, boardColumns::label, size.height()), token("green", 0x24));
        painter.setPen(QPen(token("green", 0x40), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts a 1 px pen on whole pixels; on the plain edge it would smear
        // over two and lose its outer half.
        painter.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Drawn after the selection, so the separator lies over the bottom edge of the selection's
    // frame.
    painter.setPen(QPen(style::colour("line"), 1));
    painter.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));

    paintLabel(painter);
    if (m_row.absent)
        paintOutMark(painter);
    else
        paintTrack(painter);
    paintTotal(painter);

    // Two questions in one optional: whether a line is shown at all, and whether it stands at the
    // bottom (true) or at the top (false). Testing just the value would lose the line at the top.
    if (m_decor.reorderBelow) {
        const qreal y = *m_decor.reorderBelow ? size.height() - 2 : 0;
        painter.fillRect(QRectF(0, y, size.width(), 2), style::colour("green"));
    }
}

void BoardRowPainter::paintLabel(QPainter& painter) const
{
    // The grip shows just while the pointer is over the row, and darker when it is on the grip
    // itself.
    if (m_hover)
        style::drawText(painter, m_geometry.grip, Qt::AlignCenter, QStringLiteral("⠿"), board::bodyText(13),
                        style::colour(m_geometry.grip.contains(*m_hover) ? "ink-3" : "muted-2"));
    paintAvatar(painter, m_geometry.avatar, workerAvatar(qstr(m_row.workerId), qstr(m_row.name)));
    style::drawText(painter, m_geometry.name, Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.name), nameText,
                    style::colour("ink"));
    style::drawText(painter, m_geometry.sub, Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.subLine),
                    board::bodyText(10.5), style::colour(m_row.mark ? "ink-3" : "muted"));
}

void BoardRowPainter::paintTrack(QPainter& painter) const
{
    const TrackGeometry& g = m_geometry.track;
    // Empty cells go first, so that blocks, the off-plan strip and the frame lie over them. The
    // index also picks the cell's plus button.
    for (std::size_t i = 0; i < m_row.emptyCells.size(); ++i) {
        const ThirdCell& cell = m_row.emptyCells[i];
        const QRectF r = rectOf(g.columnsRect(cell.third, cell.third));
        board::roundedBox(painter, r, cellRadius, token("ink", 0x06), style::colour("line-strong"), 1, true);
        // An off third shows its hatch and text even if a button was laid out for it.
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
    // While an allocation is lifted, each block carrying its id is left out. An empty id means
    // nothing is lifted, and then all blocks are drawn.
    for (std::size_t i = 0; i < m_row.blocks.size(); ++i)
        if (m_decor.liftedAlloc.empty() || m_row.blocks[i].piece.allocId != m_decor.liftedAlloc)
            paintBlock(painter, i);
    if (!m_row.offPlan.empty())
        paintOffPlan(painter);
    // The frame spans from its first third to its last and comes after the blocks, so its light
    // tint covers them too.
    if (m_decor.frame) {
        const QRectF r =
            rectOf(g.columnsRect(m_decor.frame->first, m_decor.frame->second)).adjusted(-2, -2, 2, 2);
        board::roundedBox(painter, r, 8, token("green", 0x12), style::colour("green"), 1.5);
    }
}

board::BlockContent BoardRowPainter::contentOf(std::size_t index) const
{
    // Name and hours must be measured in the styles paintBlock draws them with, 11.5 px at weight
    // 600 and 10 px figures. Change one place without the other and texts are cut or dropped at
    // the wrong width.
    const BlockView& block = m_row.blocks[index];
    const QRectF r = rectOf(m_geometry.track.pieceRect(block.piece));
    return board::blockContent(r.width(), style::textWidth(qstr(block.name), board::bodyText(11.5, 600)),
                               style::textWidth(qstr(block.hoursText), board::figureText(10)), m_editable,
                               blockGripWidth);
}

void BoardRowPainter::paintBlock(QPainter& painter, std::size_t index) const
{
    const BlockView& block = m_row.blocks[index];
    const QRectF r = rectOf(m_geometry.track.pieceRect(block.piece));
    // The selection list may be shorter than the blocks; an index beyond its end counts as not
    // selected.
    const bool selected = index < m_decor.pieceSelected.size() && m_decor.pieceSelected[index];
    // The hovered piece is an index into the layout's pieces, which is used for the blocks as
    // well; -1 matches none.
    const bool hovered = int(index) == m_hoverPiece;
    painter.save();
    const board::BlockColours colours =
        board::blockColours(style::hexColour(block.colour), block.solid, block.complete);
    board::roundedBox(painter, r, blockRadius, colours.fill, QColor());
    if (selected) {
        // A paper ring 2 px outside the block sets the dark border off from whatever lies next to
        // it.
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
        // Multiplied into the current opacity, and undone by the restore before the name is drawn,
        // so just the grip is faint.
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
            // The name is drawn four times, 0.6 px off in each direction, and must come before the
            // real text or it would veil it.
            for (const QPointF d : {QPointF(0.6, 0), QPointF(-0.6, 0), QPointF(0, 0.6), QPointF(0, -0.6)})
                style::drawText(painter, nameRect.translated(d), Qt::AlignLeft | Qt::AlignVCenter, name,
                                nameStyle, halo);
        }
        style::drawText(painter, nameRect, Qt::AlignLeft | Qt::AlignVCenter, name, nameStyle, ink);
    }
    if (content.hours) {
        // In a block 100 px wide, hours of 30 px start at 62 and end at 92, which leaves the 8 px
        // padding.
        const QRectF hoursRect(r.right() - board::blockPad - content.hoursWidth, r.top(), content.hoursWidth,
                               r.height());
        style::drawText(painter, hoursRect, Qt::AlignRight | Qt::AlignVCenter, hours, hoursStyle, ink);
    }
    painter.restore();
}

void BoardRowPainter::paintOffPlan(QPainter& painter) const
{
    const QRectF r = rectOf(m_geometry.track.offPlanRect());
    board::roundedBox(painter, r, blockRadius, token("amber", 0x17), style::colour("amber"), 1, true);
    const style::TextStyle text = board::bodyText(11, 500);
    const QColor ink = style::colour("amber-deep");
    const QString tail = qstr(boardText::offPlan);
    const qreal tailW = style::textWidth(tail, text);
    qreal x = r.left() + 9;
    // Room for the closing text is set aside first, so items are cut and never run into it. In a
    // strip 300 px wide with a 40 px tail, items may reach 300 - 9 - 40 - 10 = 241. A 100 px item
    // fills 9 to 109, the next starts at 123 and gets at most 118 px; after that x is past the
    // limit and the rest is dropped.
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

void BoardRowPainter::paintOutMark(QPainter& painter) const
{
    const QRectF r = m_geometry.outMark;
    board::roundedBox(painter, r, cellRadius, QColor(), QColor());
    board::hatch(painter, r, cellRadius, token("red", 0x14), 16, 8);
    // The dashed border follows the stripes, which would otherwise cross it.
    board::roundedBox(painter, r, cellRadius, QColor(), token("red", 0x59), 1, true);
    const qreal dot = 7;
    const QRectF dotRect(r.left() + 14, r.center().y() - dot / 2, dot, dot);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::colour("red"));
    painter.drawEllipse(dotRect);
    painter.restore();
    // The text starts 8 px after the dot and ends 12 px before the strip's right edge.
    style::drawText(painter,
                    QRectF(dotRect.right() + 8, r.top(), r.right() - dotRect.right() - 20, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, qstr(m_row.outMarkText), board::bodyText(12, 600),
                    style::colour("red-deep"));
}

void BoardRowPainter::paintTotal(QPainter& painter) const
{
    // Just the text is painted here; the total column's button is a child widget that draws
    // itself.
    style::drawText(painter, m_geometry.totalText, Qt::AlignRight | Qt::AlignVCenter, qstr(m_row.totalText),
                    board::figureText(13, 500), style::colour(m_row.totalOffBudget ? "amber-deep" : "ink-2"));
}

} // namespace ht
