#pragma once

#include "planning/block_editing.h"

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVariantAnimation;

namespace ht {

// A pixmap drawn above every widget of the window and transparent to the
// pointer, so hit-testing sees what lies beneath it.
class FloatingPixmap final : public QWidget
{
    Q_OBJECT
public:
    explicit FloatingPixmap(QWidget* window);
    void setPixmap(const QPixmap& pixmap, double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    double m_opacity = 1;
};

// One piece of a block as the board draws it, lifted off its row.
struct LiftedPiece
{
    QRect rect; // in the window's coordinates
    QPixmap pixmap;
};

// Moving a block by its grip "⠿". From the press the gesture follows the
// pointer anywhere in the window with its own filter, draws the lifted
// pieces shifted above everything, asks the board for the third under the
// pointer and, on release over a track, hands the move to the board; then
// glides the landed block from where it was let go.
class BlockMoveGesture final : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Pressed, Dragging };

    // What the board gives the gesture.
    class Host
    {
    public:
        // The third of a track under the pointer, ignoring the moved block.
        virtual std::optional<BoardCellRef> moveTargetAt(const QPointF& globalPos) = 0;
        // The target, the lifted allocation or the glide changed: redraw the rows concerned.
        virtual void moveDecorChanged(const std::optional<BoardCellRef>& oldTarget) = 0;
        // The allocation's pieces as drawn now; empty when it has none.
        virtual std::vector<LiftedPiece> liftPieces(const std::string& allocId) = 0;
        // Emits the move; the board is up to date when it returns.
        virtual void moveReleased(const std::string& allocId, const BoardCellRef& target) = 0;

    protected:
        ~Host() = default;
    };

    static constexpr int glideMillis = 190;
    static constexpr double opacity = 0.92;

    // The preview floats over the window that holds `owner` at the press.
    BlockMoveGesture(Host& host, QWidget* owner);
    ~BlockMoveGesture() override;

    void press(const std::string& allocId, const QPointF& globalPos);
    // Ends the drag with no events (the allocation vanished, the day changed).
    void cancel();

    State state() const { return m_state; }
    const MoveDrag& drag() const { return m_drag; }
    // The allocation drawn off its row: while dragging and while it glides.
    const std::string& liftedAlloc() const { return m_lifted; }
    bool gliding() const;
    // The drawn preview, for tests: its place in the window.
    QRect previewRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveTo(const QPointF& globalPos);
    void release();
    void finish();
    void glide(const std::string& allocId, const QRect& from);
    void endGlide();
    bool ensurePreview();
    void setLifted(std::string allocId);

    Host& m_host;
    QPointer<QWidget> m_owner;
    State m_state = State::Idle;
    MoveDrag m_drag;
    QPointF m_pressPos;
    std::string m_lifted;
    QPoint m_origin; // the preview's place at the press
    QRect m_firstPiece;
    QPointer<FloatingPixmap> m_preview; // a child of the window, which may go first
    QVariantAnimation* m_glide = nullptr;
};

} // namespace ht
