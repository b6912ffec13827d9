/*
 * Lays out and paints the one-line strip below the board and keeps the sync mark, a child widget,
 * at its right end. New content is stored, repainted and passed on to assistive technology through
 * setContent. Painting and the placing of the mark both take their rectangles from layoutFor,
 * which works from the current content, the height and the mark's size hint. Nothing of a layout
 * is cached, so a change only needs a repaint, and the mark a new geometry when its size or the
 * footer's changes.
 */
#include "planning/ui/board_footer.h"

#include "kit/style.h"
#include "planning/ui/board_accessible.h"
#include "planning/ui/board_paint.h"
#include "sync/ui/sync_mark.h"

#include <QEvent>
#include <QPainter>

namespace ht {

BoardFooterWidget::BoardFooterWidget(QWidget* parent) : QWidget(parent), m_sync(new SyncMark(this))
{
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool BoardFooterWidget::event(QEvent* event)
{
    // The window's sync is known once the footer is in it.
    if (event->type() == QEvent::Show && !m_sync->following())
        m_sync->follow(syncControllerFor(this));
    // The base class handles the event first, and its answer is the one returned; placing the mark
    // is only an addition.
    const bool handled = QWidget::event(event);
    // The mark asks for a new place when its word changes.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        placeSyncMark();
    return handled;
}

void BoardFooterWidget::placeSyncMark()
{
    const QRectF r = layoutFor(width()).sync;
    if (!r.isEmpty())
        m_sync->setGeometry(r.toAlignedRect());
    // The mark's width sets where the texts must end, so they are repainted even when only the
    // mark changed.
    update();
}

void BoardFooterWidget::setContent(const Content& content)
{
    // Equal content stops here, so the same toast set twice in a row is neither repainted nor
    // announced again.
    if (content == m_content)
        return;
    // Stored before boardFooterChanged is called, so that content() already gives the new toast
    // there.
    m_content = content;
    update();
    boardFooterChanged(this);
}

namespace {

constexpr qreal margin = 16;
constexpr qreal gap = 8;
constexpr qreal toastPad = 10;
constexpr qreal toastHeight = 22;

// Both layoutFor and paintEvent use these styles; measuring with one and drawing with another
// would cut the text or leave gaps.
const style::TextStyle figuresText{11, 500};
const style::TextStyle plainText{11};
const style::TextStyle toastText{11, 700};

} // namespace

BoardFooterWidget::Layout BoardFooterWidget::layoutFor(qreal width) const
{
    Layout l;
    const qreal h = height();
    qreal right = width - margin;
    // isHidden() is true only for an explicitly hidden mark, so its room is also kept before the
    // window is shown.
    if (!m_sync->isHidden()) {
        const QSize mark = m_sync->sizeHint();
        l.sync = QRectF(right - mark.width(), (h - mark.height()) / 2, mark.width(), mark.height());
        right = l.sync.left() - 2 * gap;
    }
    const qreal toastW =
        m_content.toast.isEmpty() ? 0 : style::textWidth(m_content.toast, toastText) + 2 * toastPad;
    const qreal hintW = style::textWidth(m_content.hint, plainText);
    qreal x = margin;
    // The fixed items in order, each cut at what is left before the right edge.
    const auto put = [&](const QString& s, const style::TextStyle& ts, qreal reserve) {
        // Advances x only for an item that got room, so a dropped one leaves no gap behind.
        const qreal w = std::min(style::textWidth(s, ts), right - reserve - x);
        if (s.isEmpty() || w <= 0)
            return QRectF();
        const QRectF r(x, 0, w, h);
        x += w + gap;
        return r;
    };
    // The toast and the hint keep their room while the figures fit.
    const qreal keep = (toastW > 0 ? toastW + 4 + gap : 0) + hintW + gap;
    l.planned = put(m_content.planned, figuresText, keep);
    l.dot = put(QStringLiteral("·"), figuresText, keep);
    l.closed = put(m_content.closed, figuresText, keep);
    if (!m_content.clipboard.isEmpty()) {
        const qreal room = right - keep - x;
        // Fewer than a few letters of the line say nothing; leave it out then.
        if (room >= 40)
            l.clipboard = put(m_content.clipboard, plainText, keep);
    }
    // A toast that does not fit whole is left out, never cut.
    if (toastW > 0 && x + 4 + toastW <= right) {
        l.toast = QRectF(x + 4, (h - toastHeight) / 2, toastW, toastHeight);
        x = l.toast.right() + gap;
    }
    const qreal hintRoom = right - x;
    if (hintRoom > 0 && !m_content.hint.isEmpty()) {
        const qreal w = std::min(hintW, hintRoom);
        l.hint = QRectF(right - w, 0, w, h);
    }
    return l;
}

void BoardFooterWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style::colour("panel"));
    painter.setPen(QPen(style::colour("line"), 1));
    // Half a pixel down, the one pixel wide pen covers exactly the top row.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));

    const Layout l = layoutFor(width());
    const auto text = [&](const QRectF& r, const QString& s, const style::TextStyle& ts, const QColor& ink,
                          int align = Qt::AlignLeft) {
        if (!r.isEmpty())
            style::drawText(painter, r, align | Qt::AlignVCenter, s, ts, ink);
    };
    text(l.planned, m_content.planned, figuresText, style::colour("ink-2"));
    text(l.dot, QStringLiteral("·"), figuresText, style::colour("muted"));
    text(l.closed, m_content.closed, figuresText, style::colour("ink-2"));
    text(l.clipboard, m_content.clipboard, plainText, style::colour("ink-3"));
    if (!l.toast.isEmpty()) {
        board::roundedBox(painter, l.toast, toastHeight / 2, style::colour("note-green"), QColor());
        text(l.toast.adjusted(toastPad, 0, -toastPad, 0), m_content.toast, toastText,
             style::colour("green-deep"), Qt::AlignHCenter);
    }
    text(l.hint, m_content.hint, plainText, style::colour("muted"), Qt::AlignRight);
}

} // namespace ht
