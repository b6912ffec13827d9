// Pointer events on a board row as the platform delivers them, for the
// benchmarks that drive the board.

#pragma once

#include "planning/ui/board_row_widget.h"

#include <QApplication>
#include <QMouseEvent>

namespace ht::bench {

// A pointer event at a point of a row, with the left button held from the
// press to the release.
inline void sendMouse(QEvent::Type type, BoardRowWidget* row, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, row->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(row, &event);
}

// Near the top of a third's column, where a drop lands in that third.
inline QPointF thirdCentre(const BoardRowWidget* row, int third)
{
    const BoardRect c = row->geometry().track.columnsRect(third, third);
    return {c.x + c.w / 2, c.y + 4};
}

} // namespace ht::bench
