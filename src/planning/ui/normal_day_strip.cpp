/*
 * Paints the heading strip of the board: the worker heading, three day-part labels and the total
 * heading. Column positions are worked out afresh at each paint from the widget's width, the right
 * inset and the shared boardColumns measures, so the setters only store values and ask for a
 * repaint.
 */
#include "planning/ui/normal_day_strip.h"

#include "kit/style.h"
#include "planning/ui/board_paint.h"
#include "planning/ui/board_row_widget.h"

#include <QPainter>

namespace ht {

NormalDayStrip::NormalDayStrip(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NormalDayStrip::setColumns(const std::array<DayStripColumn, 3>& columns)
{
    m_columns = columns;
    update();
}

// The inset narrows only the columns; the ground and the bottom line still span the full width. At
// 600 px wide with an inset of 15, the total column ends at 585.
void NormalDayStrip::setRightInset(int inset)
{
    if (inset == m_rightInset)
        return;
    m_rightInset = inset;
    update();
}

void NormalDayStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), style::colour("paper"));
    painter.setPen(QPen(style::colour("line"), 1));
    // The half pixel puts the 1 px line on the last pixel row: y = 29.5 in the 30 px strip.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    const style::TextStyle head{9.5, 600, style::Face::Sans, 0.06, true};
    const QColor ink = style::colour("muted");
    const qreal w = width() - m_rightInset;
    const qreal h = height();
    style::drawText(painter, QRectF(14, 0, boardColumns::label - 14, h), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Worker"), head, ink);
    // The same split as a row's track: shares of the width less the gaps.
    const qreal left = boardColumns::label + boardColumns::trackInset;
    const qreal right = w - boardColumns::total - boardColumns::trackInset;
    // Three columns have two gaps between them. A strip too narrow for its fixed parts gives 0
    // here rather than negative widths.
    const qreal available = std::max<qreal>(0, right - left - 2 * boardColumns::gap);
    qreal x = left;
    for (const DayStripColumn& column : m_columns) {
        const qreal cw = available * column.share;
        // Leaves 4 px on each side of the label: 300 px available and a share of 0.5 give a 150 px
        // column with 142 px for text.
        const qreal room = std::max<qreal>(0, cw - 8);
        // On a narrow board the third's span says more than its name, so
        // the name gives way whole rather than being cut mid-word.
        QString label = board::qstr(column.label);
        if (style::textWidth(label, head) > room)
            label = label.section(QStringLiteral(" · "), 0, 0);
        style::drawText(painter, QRectF(x + 4, 0, room, h), Qt::AlignLeft | Qt::AlignVCenter, label, head,
                        ink);
        x += cw + boardColumns::gap;
    }
    style::drawText(painter, QRectF(w - boardColumns::total, 0, boardColumns::total - 14, h),
                    Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Total"), head, ink);
}

} // namespace ht
