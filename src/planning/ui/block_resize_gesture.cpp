#include "planning/ui/block_resize_gesture.h"

#include <QApplication>
#include <QMouseEvent>

namespace ht {

BlockResizeGesture::BlockResizeGesture(Host& host) : m_host(host) {}

BlockResizeGesture::~BlockResizeGesture()
{
    if (m_state != State::Idle) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void BlockResizeGesture::press(ResizeDrag drag)
{
    cancel();
    m_drag = std::move(drag);
    m_state = State::Pressed;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::SizeHorCursor);
    // The row shows the preview from the press: a split allocation is one
    // piece at once, as the release would leave it.
    m_host.resizePreviewChanged(m_drag->workerId);
}

void BlockResizeGesture::cancel()
{
    if (m_state == State::Idle)
        return;
    const std::string worker = m_drag->workerId;
    finish();
    m_host.resizePreviewChanged(worker);
}

bool BlockResizeGesture::eventFilter(QObject*, QEvent* event)
{
    if (m_state == State::Idle)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        m_state = State::Dragging;
        // Only a change of third redraws the row.
        if (resizeHoverTo(*m_drag, static_cast<QMouseEvent*>(event)->globalPosition().x()))
            m_host.resizePreviewChanged(m_drag->workerId);
        return true;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        const ResizeDrag drag = *m_drag;
        finish();
        // A release without a change of third still emits the batch.
        m_host.resizeReleased(drag);
        return true;
    }
    default:
        return false;
    }
}

void BlockResizeGesture::finish()
{
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    m_state = State::Idle;
    m_drag.reset();
}

} // namespace ht
