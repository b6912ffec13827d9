/*
 * Paints one clickable row by hand, with a folder icon and a name at the left and the hours at the
 * right. The setters and the hover events store a value and call update(), and paintEvent reads
 * them all. A click only emits clicked(); the selection changes through setSelected alone.
 */
#include "areas/ui/all_areas_row.h"

#include "kit/icons.h"
#include "kit/style.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ht {

namespace {

constexpr qreal allRowHeight = 27;

} // namespace

AllAreasRow::AllAreasRow(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(int(allRowHeight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AllAreasRow::setHours(const QString& hours)
{
    m_hours = hours;
    update();
}

void AllAreasRow::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize AllAreasRow::sizeHint() const
{
    return {240, int(allRowHeight)};
}

void AllAreasRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // One background at most: selection wins over hover.
    if (m_selected || m_hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style::colour(m_selected ? "sel" : "hover"));
        painter.drawRoundedRect(r, 6, 6);
    }
    const qreal cy = r.center().y();
    paintIcon(painter, QRectF(7, cy - 7.5, 15, 15), IconKind::Folder, style::colour("folder-all"));
    const style::Look badge = style::look("badge");
    // Measured before the name, which gets what is left: a row 240 wide with a badge of 40 leaves
    // 240 - 28 - 40 - 14 = 158. The max below keeps a narrow row from giving a negative width.
    const qreal badgeWidth = std::ceil(style::textWidth(m_hours, badge.text));
    style::drawText(painter, QRectF(r.right() - 7 - badgeWidth, 0, badgeWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, m_hours, badge.text, badge.colour);
    style::TextStyle name = style::look("treerow").text;
    name.weight = 700;
    style::drawText(painter, QRectF(28, 0, std::max<qreal>(0, r.width() - 28 - badgeWidth - 14), r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("All areas"), name,
                    style::colour("ink"));
}

void AllAreasRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that was pressed also gets the release, even from outside its bounds; letting go
    // there cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void AllAreasRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void AllAreasRow::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

} // namespace ht
