#include "planning/ui/board_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ht::board {

QString qstr(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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

void roundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                qreal borderWidth, bool dashed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (border.isValid()) {
        QPen pen(border, borderWidth);
        if (dashed)
            pen.setDashPattern({4.0 / borderWidth, 3.0 / borderWidth});
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    const qreal inset = border.isValid() ? borderWidth / 2 : 0;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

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

style::TextStyle bodyText(qreal px, int weight)
{
    return style::TextStyle{px, weight};
}

style::TextStyle figureText(qreal px, int weight)
{
    return style::TextStyle{px, weight, style::Face::Mono};
}

} // namespace ht::board
