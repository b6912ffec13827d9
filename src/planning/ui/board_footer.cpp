#include "planning/ui/board_footer.h"

#include "app/ui/style.h"
#include "planning/ui/board_paint.h"

#include <QPainter>

namespace ht {

BoardFooterWidget::BoardFooterWidget(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BoardFooterWidget::setContent(const Content& content)
{
    if (content == m_content)
        return;
    m_content = content;
    update();
}

void BoardFooterWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style::colour("panel"));
    painter.setPen(QPen(style::colour("line"), 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));

    const qreal h = height();
    const style::TextStyle text{11, 500};
    const style::TextStyle plain{11};
    const qreal hintW = style::textWidth(m_content.hint, plain);
    const qreal limit = width() - 16 - hintW - 16;
    qreal x = 16;
    // Each item is cut at the hint, which always shows in full.
    const auto put = [&](const QString& s, const style::TextStyle& ts, const QColor& ink) {
        if (s.isEmpty() || x >= limit)
            return;
        const qreal w = std::min(style::textWidth(s, ts), limit - x);
        style::drawText(painter, QRectF(x, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, s, ts, ink);
        x += w + 8;
    };
    put(m_content.planned, text, style::colour("ink-2"));
    put(QStringLiteral("·"), text, style::colour("muted-2"));
    put(m_content.closed, text, style::colour("ink-2"));
    put(m_content.clipboard, plain, style::colour("ink-3"));
    if (!m_content.toast.isEmpty() && x < limit) {
        const style::TextStyle bold{11, 700};
        const qreal w = std::min(style::textWidth(m_content.toast, bold) + 20, limit - x);
        const QRectF pill(x + 4, (h - 22) / 2, w, 22);
        board::roundedBox(painter, pill, 11, style::colour("note-green"), QColor());
        style::drawText(painter, pill.adjusted(10, 0, -10, 0), Qt::AlignCenter, m_content.toast, bold,
                        style::colour("green-deep"));
    }
    style::drawText(painter, QRectF(width() - 16 - hintW, 0, hintW, h), Qt::AlignRight | Qt::AlignVCenter,
                    m_content.hint, plain, style::colour("muted"));
}

} // namespace ht
