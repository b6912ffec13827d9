#pragma once

#include "planning/block_editing.h"

#include <QObject>
#include <QPointF>

#include <optional>
#include <string>

namespace ht {

// Growing or shrinking a block by its left or right edge. From the press the
// gesture follows the pointer anywhere in the window with its own filter,
// keeps the third at the moving end, and on release hands the resize to the
// board. The board draws the row from the preview while the drag lasts.
class BlockResizeGesture final : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Pressed, Dragging };

    class Host
    {
    public:
        // The moving end crossed into another third, or the drag ended: the
        // row of the worker is drawn from `resizePreview` or from the state.
        virtual void resizePreviewChanged(const std::string& workerId) = 0;
        // Emits the batch of the release; the board redraws from the state.
        virtual void resizeReleased(const ResizeDrag& drag) = 0;

    protected:
        ~Host() = default;
    };

    explicit BlockResizeGesture(Host& host);
    ~BlockResizeGesture() override;

    void press(ResizeDrag drag);
    // Ends the drag with no events (the allocation vanished, the day changed).
    void cancel();

    State state() const { return m_state; }
    // The drag under way; none while idle.
    const std::optional<ResizeDrag>& drag() const { return m_drag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    Host& m_host;
    State m_state = State::Idle;
    std::optional<ResizeDrag> m_drag;
};

} // namespace ht
