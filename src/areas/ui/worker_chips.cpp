/*
 * Lays out and paints a wrapping row of worker chips. layoutChips() turns the chip list and a
 * width into boxes, and both heightForWidth() and paintEvent() call it, so the height asked for
 * and the chips drawn agree at the same width. Nothing is cached: boxes are worked out afresh from
 * m_chips on each call. The pixel offsets in chipWidth() and paintEvent() describe the same chip
 * and must be changed together.
 */
#include "areas/ui/worker_chips.h"

#include "areas/ui/worker_avatar.h"
#include "kit/components.h"
#include "kit/style.h"

#include <QPainter>

#include <cmath>

namespace ht {

namespace {

constexpr qreal chipHeight = 28;
constexpr qreal chipGap = 6;

style::TextStyle chipNameStyle()
{
    return {12, 500};
}

// From the left: 4 margin, 20 avatar, 7 gap, the name, 6 gap, the hours, 11 margin. A 50-wide name
// with 30-wide hours gives 31 + 51 + 6 + 31 + 11 = 130.
qreal chipWidth(const WorkerChips::Chip& chip)
{
    const style::Look hours = style::look("badge");
    // A pixel of slack per text: the painted widths are rounded up.
    return 4 + 20 + 7 + std::ceil(style::textWidth(chip.name, chipNameStyle())) + 1 + 6 +
           std::ceil(style::textWidth(chip.hours, hours.text)) + 1 + 11;
}

} // namespace

WorkerChips::WorkerChips(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Marks the height as depending on the width, in line with hasHeightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WorkerChips::setChips(std::vector<Chip> chips)
{
    m_chips = std::move(chips);
    // A new list may wrap to another number of rows, so the parent layout has to ask for the
    // height again.
    updateGeometry();
    update();
}

// Boxes come back in chip order, one per chip, so paintEvent() can use one index for both. With
// width 200 and three chips 90 wide, the first two start at x 0 and 96; the third would end at
// 282, so it goes to x 0, y 34.
std::vector<QRectF> WorkerChips::layoutChips(qreal width) const
{
    std::vector<QRectF> boxes;
    qreal x = 0;
    qreal y = 0;
    for (const Chip& chip : m_chips) {
        // A chip wider than the row is cut to the row's width, but never below 40.
        const qreal w = std::min(chipWidth(chip), std::max<qreal>(40, width));
        // The x > 0 test keeps a chip that starts a row from wrapping again and leaving an empty
        // row.
        if (x > 0 && x + w > width) {
            x = 0;
            y += chipHeight + chipGap;
        }
        boxes.emplace_back(x, y, w, chipHeight);
        x += w + chipGap;
    }
    return boxes;
}

int WorkerChips::heightForWidth(int width) const
{
    const auto boxes = layoutChips(width);
    // The last box is on the lowest row, so its bottom is the full height: 28 for one row, 62 for
    // two.
    return boxes.empty() ? 0 : int(std::ceil(boxes.back().bottom()));
}

QSize WorkerChips::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void WorkerChips::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}

void WorkerChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto boxes = layoutChips(width());
    const style::Look hours = style::look("badge");
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const Chip& chip = m_chips[i];
        const QRectF box = boxes[i];
        painter.setPen(QPen(style::colour("line"), 1));
        painter.setBrush(style::colour("white"));
        // The half-pixel inset keeps the one-pixel outline inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), chipHeight / 2, chipHeight / 2);
        paintAvatar(painter, QRectF(box.left() + 4, box.center().y() - 10, 20, 20),
                    workerAvatar(chip.workerId, chip.name));
        const qreal hoursWidth = std::ceil(style::textWidth(chip.hours, hours.text));
        // The name takes what the fixed parts and the hours leave; in a chip cut very narrow that
        // would be negative, hence the floor at 0.
        const QRectF name(box.left() + 31, box.top(),
                          std::max<qreal>(0, box.width() - 31 - 6 - hoursWidth - 11), box.height());
        style::drawText(painter, name, Qt::AlignLeft | Qt::AlignVCenter, chip.name, chipNameStyle(),
                        style::colour("ink-2"));
        style::drawText(painter, QRectF(box.right() - 11 - hoursWidth, box.top(), hoursWidth, box.height()),
                        Qt::AlignRight | Qt::AlignVCenter, chip.hours, hours.text, hours.colour);
    }
}

} // namespace ht
