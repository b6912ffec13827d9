/*
 * Turns a board row and a size into rectangles, and a point back into the part of the row it lies
 * on. rowGeometry lays out the label column, the track and the total column for the size it is
 * handed, and rowHitAt reads that same layout, so painted and clickable places agree. Both must be
 * given the same row, because plus buttons are matched to empty cells by index.
 */
#include "planning/ui/board_row_geometry.h"

#include "kit/style.h"
#include "planning/ui/board_paint.h"

#include <algorithm>
#include <cmath>

namespace ht {

using board::qstr;
using board::rectOf;

namespace {

constexpr qreal gripX = 4;
constexpr qreal gripWidth = 13;
constexpr qreal avatarX = 18;
constexpr qreal avatarSize = 25;
constexpr qreal nameX = 51;
constexpr qreal totalPadRight = 14;

} // namespace

qreal rowHeightFor(const BoardRow& row)
{
    // An absent row counts no lanes, so the minimum decides: 44 + 2 * 7 = 58 px. A track taller
    // than 44 px makes the row grow with it.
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
    // A widget narrower than the fixed columns gets a track of zero width, not a negative one. At
    // 800 px the track area runs from 192 to 800 - 92 - 6 = 702.
    const qreal trackRight = std::max(trackLeft, size.width() - total - trackInset);
    g.trackArea = {trackLeft, padY, trackRight - trackLeft, std::max<qreal>(0, h - 2 * padY)};
    if (row.absent) {
        g.outMark = g.trackArea;
    } else {
        g.track = trackGeometry(
            row, {g.trackArea.x(), g.trackArea.y(), g.trackArea.width(), g.trackArea.height()}, gap);
        for (const ThirdCell& cell : row.emptyCells) {
            // The null rectangle is a placeholder that keeps index i on the same cell in both
            // lists.
            if (cell.buttonText.empty()) {
                g.plusButtons.emplace_back();
                continue;
            }
            const QRectF column = rectOf(g.track.columnsRect(cell.third, cell.third));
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
    // With a button the group is 18 + 4 + 24 = 46 px high and starts at 6 in a 58 px row.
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
    // Right and bottom edges are exclusive. Left of the track, or above and below it, counts as
    // label; from its right edge on, as total.
    if (p.x() < track.x || p.x() >= track.right() || p.y() < track.y || p.y() >= track.bottom()) {
        hit.part = p.x() >= track.right() ? RowPart::Total : RowPart::Label;
        return hit;
    }
    hit.third = thirdAtX(row.thirds, p.x(), track.x, track.w);
    // Order decides where parts overlap: plus buttons, then blocks, then the off-plan strip, and
    // bare track last.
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
    if (!row.offPlan.empty() && rectOf(g.track.offPlanRect()).contains(p)) {
        hit.part = RowPart::OffPlan;
        return hit;
    }
    hit.part = RowPart::Track;
    return hit;
}

} // namespace ht
