/*
 * Drawing helpers for the board: conversions to Qt types, boxes and hatching, and the choice of
 * colours and content for a block. The two painting functions save and restore the painter, so
 * pen, brush and clip do not leak to the caller. The block functions draw nothing; they return
 * what to draw, worked out from colours and measured widths alone.
 */
#include "planning/ui/board_paint.h"

#include "planning/board_layout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ht::board {

QString qstr(std::string_view text)
{
    // A string_view need not end in a null character, so the size is passed along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QRectF rectOf(const BoardRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// Takes alpha from 0 to 255; it replaces the colour's own alpha rather than scaling it.
QColor token(std::string_view name, int alpha)
{
    QColor c = style::colour(name);
    c.setAlpha(alpha);
    return c;
}

QColor selbarDanger()
{
    return style::colour("selbar-danger");
}

// An invalid fill or border colour means that part is not drawn.
void roundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                qreal borderWidth, bool dashed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (border.isValid()) {
        QPen pen(border, borderWidth);
        // Qt counts dashes in pen widths; dividing by the width keeps them 4 long with gaps of 3
        // for any border.
        if (dashed)
            pen.setDashPattern({4.0 / borderWidth, 3.0 / borderWidth});
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    // The stroke is centred on its path, so moving in by half its width keeps it inside rect: 1
    // for a border of 2.
    const qreal inset = border.isValid() ? borderWidth / 2 : 0;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

// The stripes are cut to the rounded rect and to any clip already set. The period must be above
// zero, as the loop advances by it.
void hatch(QPainter& painter, const QRectF& rect, qreal radius, const QColor& stripe, qreal period,
           qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setPen(QPen(stripe, width));
    // Lines at 45°: x − y = constant, one every `period` pixels.
    for (qreal c = rect.left() - rect.height(); c < rect.right(); c += period)
        painter.drawLine(QPointF(c, rect.bottom()), QPointF(c + rect.height(), rect.top()));
    painter.restore();
}

// Complete wins over solid for the fill: a complete block is faded towards the paper and not
// shaded.
BlockColours blockColours(const QColor& colour, bool solid, bool complete)
{
    const QColor paper = style::colour("paper");
    BlockColours c;
    c.fill = style::over(colour, paper);
    if (complete) {
        QColor faded = c.fill;
        faded.setAlphaF(0.62f);
        c.fill = style::over(faded, paper);
    } else if (solid) {
        // Some area colours are too light for white text; shade them with
        // ink just enough, so a closed block keeps its hue and white name.
        const QColor ink = style::colour("ink");
        const QColor base = c.fill;
        // Each step mixes ink into the base again, not into the last result, so the ink's alpha
        // grows evenly from 0.03 to at most 0.6.
        for (int step = 1; step <= 20 && style::contrastRatio(style::colour("white"), c.fill) < 4.5; ++step) {
            QColor shade = ink;
            shade.setAlphaF(float(step * 0.03));
            c.fill = style::over(shade, base);
        }
    }
    const QColor white = style::colour("white");
    const QColor ink = style::colour("ink");
    c.text = style::contrastRatio(white, c.fill) > style::contrastRatio(ink, c.fill) ? white : ink;
    c.halo = !solid && c.text == ink;
    return c;
}

BlockContent blockContent(qreal width, qreal nameWidth, qreal hoursWidth, bool editable, qreal gripWidth)
{
    BlockContent c;
    c.grip = editable && width >= gripWidth;
    // An editable block keeps the grip's room on the left even when it is too narrow to show the
    // grip.
    const qreal left = editable ? gripWidth : blockPad;
    const qreal room = width - left - blockPad; // for the name, or name, gap and hours
    constexpr qreal gap = 6;
    // A name shorter than minNameWidth needs only its own width. Without room for the name, the
    // hours are left out too.
    if (room >= std::min(nameWidth, minNameWidth)) {
        c.name = true;
        c.nameLeft = left;
        // The hours go first when the name would be cut short by them.
        if (hoursWidth > 0 && room - gap - hoursWidth >= std::min(nameWidth, qreal(64))) {
            c.hours = true;
            c.hoursWidth = hoursWidth;
            c.nameWidth = std::min(nameWidth, room - gap - hoursWidth);
        } else {
            c.nameWidth = std::min(nameWidth, room);
        }
    }
    return c;
}

style::TextStyle bodyText(qreal px, int weight)
{
    return style::TextStyle{px, weight};
}

style::TextStyle figureText(qreal px, int weight)
{
    return style::TextStyle{px, weight, style::Face::Mono};
}

} // namespace ht::board
