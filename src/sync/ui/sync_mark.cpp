/*
 * Shows the sync state as a coloured dot and a short word. follow() connects the mark to one
 * controller, whose changed() signal runs refresh(); that keeps a copy of the status, from which
 * sizeHint() and paintEvent() work. Without a controller or a folder the mark is hidden and asks
 * for no room.
 */
#include "sync/ui/sync_mark.h"

#include "kit/style.h"

#include <QPainter>

#include <cmath>

namespace ht {

namespace {

constexpr qreal dot = 7;
constexpr qreal dotGap = 5;
const style::TextStyle markText{11, 500};

} // namespace

SyncMark::SyncMark(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Sync"));
    hide();
}

void SyncMark::follow(SyncController* controller)
{
    m_looked = true;
    if (controller == m_controller)
        return refresh();
    // The former controller must no longer drive this mark; on a first call there is no connection
    // yet and this does nothing.
    disconnect(m_connection);
    m_controller = controller;
    if (m_controller)
        m_connection = connect(m_controller, &SyncController::changed, this, &SyncMark::refresh);
    refresh();
}

void SyncMark::refresh()
{
    m_status = m_controller ? m_controller->status() : SyncStatus{};
    const bool shown = m_status.kind != SyncStatus::Kind::Off;
    setAccessibleDescription(m_status.text);
    setToolTip(m_status.text);
    updateGeometry();
    update();
    // Hidden and shown by the parent's layout only when it changes, so a
    // mark without a folder takes no room.
    if (shown != isVisibleTo(parentWidget()))
        setVisible(shown);
}

QSize SyncMark::sizeHint() const
{
    if (m_status.kind == SyncStatus::Kind::Off)
        return {0, 0};
    // Rounded up so that the word is not cut: 7 + 5 + 41.3 gives 54.
    return {int(std::ceil(dot + dotGap + style::textWidth(m_status.mark, markText))), 20};
}

void SyncMark::paintEvent(QPaintEvent*)
{
    if (m_status.kind == SyncStatus::Kind::Off)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool problem = m_status.kind == SyncStatus::Kind::Problem;
    const QColor ink = style::colour(problem ? "red-deep" : "green-deep");
    painter.setPen(Qt::NoPen);
    painter.setBrush(style::colour(problem ? "red" : "green"));
    // In a height of 20 the dot's top lies at (20 - 7) / 2 = 6.5, which centres it.
    painter.drawEllipse(QRectF(0, (height() - dot) / 2, dot, dot));
    style::drawText(painter, QRectF(dot + dotGap, 0, width() - dot - dotGap, height()),
                    Qt::AlignLeft | Qt::AlignVCenter, m_status.mark, markText, ink);
}

} // namespace ht
