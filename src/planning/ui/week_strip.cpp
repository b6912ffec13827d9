/*
 * Paints seven day cells and turns a click or an activation key into dayClicked with that cell's
 * date. It does not change the shown day itself: the raised cell follows the data handed to
 * setDays. The pointer and the keyboard keep separate positions, m_hover and m_cursor, and
 * cellRect is the one source of geometry for painting and hit testing. Cursor changes go through
 * moveCursor, which also renews the accessible description and repaints.
 */
#include "planning/ui/week_strip.h"

#include "kit/components.h"
#include "kit/focus_ring.h"
#include "kit/style.h"
#include "planning/ui/board_paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ht {

using board::token;

WeekStrip::WeekStrip(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A Tab stop, not a click target for the focus: a click shows its day
    // and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setProperty("paintsFocus", true);
    setAccessibleName(QStringLiteral("Week"));
    // The ring is painted here, so a change in FocusRing must repaint the strip.
    if (FocusRing* ring = FocusRing::instance())
        connect(ring, &FocusRing::changed, this, qOverload<>(&QWidget::update));
}

void WeekStrip::setDays(const std::array<WeekStripDay, 7>& days)
{
    m_days = days;
    // A new week, or a day shown from elsewhere: the keyboard starts on it.
    for (int i = 0; i < 7; ++i)
        if (m_days[std::size_t(i)].shown)
            m_cursor = i;
    // If no day is marked as shown, the cursor stays where it was. The call is needed even when
    // the index is unchanged, because the day behind it may be new.
    moveCursor(m_cursor);
}

void WeekStrip::moveCursor(int index)
{
    // Clamped so that indexing m_days stays inside its seven entries.
    m_cursor = std::clamp(index, 0, 6);
    const WeekStripDay& day = m_days[std::size_t(m_cursor)];
    const char* status = day.dot == DayDot::Closed     ? ", closed"
                         : day.dot == DayDot::Awaiting ? ", awaiting close-out"
                         : day.dot == DayDot::Planned  ? ", planned"
                                                       : "";
    // Spoken in place of the colours: a planned, shown day with weekday "Mon" and number 27 reads
    // "Mon 27, planned, shown". A day without a dot adds no status.
    setAccessibleDescription(QString::fromStdString(day.weekday) + QLatin1Char(' ') +
                             QString::number(day.dayOfMonth) + QString::fromLatin1(status) +
                             (day.shown ? QStringLiteral(", shown") : QString()));
    update();
}

void WeekStrip::keyPressEvent(QKeyEvent* event)
{
    // Leaves chords with Ctrl, Meta or Alt to the parent, so that shortcuts such as Alt with an
    // arrow do not move the cursor.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    if (const std::optional<int> to = listStep(event->key(), m_cursor, 7, Qt::Horizontal)) {
        moveCursor(*to);
    } else if (isActivationKey(event->key())) {
        Q_EMIT dayClicked(board::qstr(m_days[std::size_t(m_cursor)].date));
    } else {
        event->ignore();
        return;
    }
    FocusRing::keyboardUsed();
    event->accept();
}

// The cursor's ring depends on the focus, so gaining it needs a repaint, as losing it does below.
void WeekStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void WeekStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

QSize WeekStrip::sizeHint() const
{
    // Seven cells, six gaps and a margin of 2 on each side: 280 + 12 + 4 = 296 wide and 50 high.
    return {int(7 * cellWidth + 6 * spacing + 4), int(cellHeight + 4)};
}

QRectF WeekStrip::cellRect(int index) const
{
    // The margin of 2 leaves room for the focus ring, which is drawn just outside its cell. Cell 1
    // starts at 2 + 42 = 44.
    return {2 + index * (cellWidth + spacing), 2, cellWidth, cellHeight};
}

// Returns -1 in the margin and in the gaps: cell 0 ends at 42 and cell 1 starts at 44, so x = 43
// hits neither.
int WeekStrip::cellAt(const QPointF& point) const
{
    for (int i = 0; i < 7; ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

void WeekStrip::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button resets the stored cell, which calls off a click in progress.
    m_pressed = event->button() == Qt::LeftButton ? cellAt(event->position()) : -1;
}

// A click counts only when press and release fall on the same cell, so sliding off before letting
// go cancels it. The stored cell is cleared whatever the outcome.
void WeekStrip::mouseReleaseEvent(QMouseEvent* event)
{
    const int at = cellAt(event->position());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && at >= 0 && at == pressed)
        Q_EMIT dayClicked(board::qstr(m_days[std::size_t(at)].date));
}

void WeekStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int at = cellAt(event->position());
    if (at != m_hover) {
        m_hover = at;
        update();
    }
}

void WeekStrip::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void WeekStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 7; ++i) {
        const WeekStripDay& day = m_days[std::size_t(i)];
        const QRectF r = cellRect(i);
        if (day.shown) {
            // A soft shadow under the raised cell.
            board::roundedBox(painter, r.translated(0, 1.5), 9, token("ink", 0x10), QColor());
            board::roundedBox(painter, r, 9, style::colour("white"), style::colour("line"));
        } else if (i == m_hover) {
            board::roundedBox(painter, r, 9, style::colour("hover"), QColor());
        }
        style::drawText(painter, QRectF(r.left(), r.top() + 5, r.width(), 12), Qt::AlignCenter,
                        board::qstr(day.weekday), style::TextStyle{9.5, 600, style::Face::Sans, 0.04, true},
                        style::colour(day.shown ? "ink-3" : "muted"));
        style::drawText(painter, QRectF(r.left(), r.top() + 17, r.width(), 17), Qt::AlignCenter,
                        QString::number(day.dayOfMonth), board::figureText(13, day.shown ? 600 : 500),
                        style::colour(day.weekend ? "muted-2" : "ink"));
        const char* dot = day.dot == DayDot::Closed     ? "green"
                          : day.dot == DayDot::Awaiting ? "amber"
                          : day.dot == DayDot::Planned  ? "teal"
                                                        : nullptr;
        // A day in none of the three states has a null colour name and gets no dot.
        if (dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style::colour(dot));
            painter.drawEllipse(QRectF(r.center().x() - 2.5, r.top() + 37, 5, 5));
        }
    }
    // Drawn after all the cells, since it reaches past its own cell and a neighbour's box could
    // otherwise cover it.
    if (FocusRing::showsKeyboardFocus(this))
        board::roundedBox(painter, cellRect(m_cursor).adjusted(-1, -1, 1, 1), 10, QColor(),
                          style::colour("focus"), 2);
}

} // namespace ht
