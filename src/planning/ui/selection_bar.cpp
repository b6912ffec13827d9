/*
 * Draws the pill-shaped selection bar and reports which of its buttons was pressed. setBar takes
 * the content and relayout turns it into m_parts, each with its text and rectangle. Painting,
 * hover and clicks all read that one list, so what is drawn and what can be pressed agree. The
 * widget changes nothing itself; it only emits triggered.
 */
#include "planning/ui/selection_bar.h"

#include "kit/style.h"
#include "planning/ui/board_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ht {

using board::token;

namespace {

constexpr qreal barHeight = 36;
constexpr qreal padX = 8;
constexpr qreal countPad = 8;
constexpr qreal buttonPad = 10;
constexpr qreal buttonHeight = 24;
constexpr qreal spacing = 4;

// relayout measures with these styles and paintEvent draws with them; they must stay the same for
// the text to fit its part.
const style::TextStyle countStyle{11.5, 600};
const style::TextStyle buttonStyle{11, 600};

} // namespace

SelectionBarWidget::SelectionBarWidget(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held, and there would be no
    // hover.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void SelectionBarWidget::setBar(const SelectionBar& bar)
{
    m_bar = bar;
    // Laid out before it is shown, so the bar appears at its new size.
    relayout();
    setVisible(bar.visible);
    update();
}

void SelectionBarWidget::relayout()
{
    m_parts.clear();
    if (!m_bar.countText.empty())
        m_parts.push_back({std::nullopt, board::qstr(m_bar.countText), {}});
    if (m_bar.copy)
        m_parts.push_back({SelectionBarButton::Copy, QStringLiteral("Copy"), {}});
    if (m_bar.clearCells)
        m_parts.push_back({SelectionBarButton::ClearCells, QStringLiteral("Clear cells"), {}});
    if (!m_bar.pasteText.empty())
        m_parts.push_back({SelectionBarButton::Paste, board::qstr(m_bar.pasteText), {}});
    // Added unconditionally, so the list is never empty and the last spacing can be taken off
    // below.
    m_parts.push_back({SelectionBarButton::Clear, QStringLiteral("Clear"), {}});

    // With a count text 60 wide and "Clear" 30 wide, the count takes x 8 to 84 and the button 88
    // to 138, which makes m_width 146.
    qreal x = padX;
    for (Part& part : m_parts) {
        const bool isButton = part.button.has_value();
        const qreal pad = isButton ? buttonPad : countPad;
        const qreal w = style::textWidth(part.text, isButton ? buttonStyle : countStyle) + 2 * pad;
        part.rect = isButton ? QRectF(x, (barHeight - buttonHeight) / 2, w, buttonHeight)
                             : QRectF(x, 0, w, barHeight);
        x += w + spacing;
    }
    m_width = x - spacing + padX;
    resize(sizeHint());
}

QSize SelectionBarWidget::sizeHint() const
{
    // Rounded up so that a fractional width does not cut off the right end.
    return {int(std::ceil(m_width)), int(barHeight)};
}

// Gives an empty rectangle for a button the bar does not currently have. The count part holds no
// button, so it never matches.
QRectF SelectionBarWidget::buttonRect(SelectionBarButton button) const
{
    for (const Part& part : m_parts)
        if (part.button == button)
            return part.rect;
    return {};
}

QString SelectionBarWidget::buttonText(SelectionBarButton button) const
{
    for (const Part& part : m_parts)
        if (part.button == button)
            return part.text;
    return {};
}

void SelectionBarWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Part& part : m_parts) {
        if (part.button && part.rect.contains(event->position())) {
            // Copied before the signal: a receiver may call setBar, which rebuilds m_parts and
            // leaves part dangling. The return keeps the loop from going on over the changed list.
            const SelectionBarButton button = *part.button;
            Q_EMIT triggered(button);
            return;
        }
    }
}

void SelectionBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    // -1 stands for no button; the count text does not react to the pointer.
    int at = -1;
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].button && m_parts[i].rect.contains(event->position()))
            at = int(i);
    setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (at != m_hover) {
        m_hover = at;
        update();
    }
}

void SelectionBarWidget::leaveEvent(QEvent*)
{
    // No more moves arrive once the pointer is outside, so the highlight has to be taken off here.
    m_hover = -1;
    update();
}

void SelectionBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(rect());
    // The shadow goes first, two pixels lower, so that the pill covers most of it.
    board::roundedBox(painter, pill.translated(0, 2), barHeight / 2, token("ink", 0x22), QColor());
    board::roundedBox(painter, pill, barHeight / 2, style::colour("ink"), QColor());
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts[i];
        if (!part.button) {
            style::drawText(painter, part.rect, Qt::AlignCenter, part.text, countStyle,
                            style::colour("white"));
            continue;
        }
        const bool hot = int(i) == m_hover;
        QColor ink = style::colour("white");
        QColor ground = token("white", hot ? 0x2e : 0x1a);
        if (*part.button == SelectionBarButton::ClearCells) {
            ink = board::selbarDanger();
        } else if (*part.button == SelectionBarButton::Clear) {
            ink = token("white", 0xb3);
            // An invalid colour means no ground: "Clear" shows as plain text until it is hovered.
            ground = hot ? token("white", 0x14) : QColor();
        }
        if (ground.isValid())
            board::roundedBox(painter, part.rect, buttonHeight / 2, ground, QColor());
        style::drawText(painter, part.rect, Qt::AlignCenter, part.text, buttonStyle, ink);
    }
}

} // namespace ht
