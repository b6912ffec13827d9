#pragma once

#include "planning/board_layout.h"
#include "planning/ui/board_row_geometry.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace ht {

class Button;
namespace board {
struct BlockContent;
}

// What the board asks of a row: every gesture goes to the view, which owns
// the selection and emits the events.
class BoardRowHost
{
public:
    virtual void rowPressed(int row, bool shift) = 0;
    virtual void trackPressed(int row, int third, bool shift) = 0;
    virtual void blockPressed(int row, const std::string& allocId, int third, bool shift) = 0;
    virtual void plusPressed(int row, int third) = 0;
    // A press on a block's grip or on one of its side edges: starts a move or
    // a resize. Neither selects anything.
    virtual void gripPressed(int row, int piece, const QPointF& globalPos) = 0;
    virtual void edgePressed(int row, int piece, bool leftEdge, const QPointF& globalPos) = 0;
    // Pointer movement while a button is held, in global coordinates: a
    // selection drag may cross rows.
    virtual void pointerDragged(const QPointF& globalPos) = 0;
    virtual void buttonReleased() = 0;
    virtual void closeOutClicked(int row) = 0;
    virtual void reopenClicked(int row) = 0;
    virtual void workerDragOver(int row, bool lowerHalf) = 0;
    virtual void workerDragLeft(int row) = 0;
    // The grip's drag is over, dropped or not.
    virtual void workerDragEnded() = 0;
    virtual void workerDropped(int row, const QString& workerId, bool lowerHalf) = 0;
    // A dragged node over a third of the row's track (none: left the track).
    virtual void nodeDragOver(int row, std::optional<int> third) = 0;
    virtual void nodeDropped(int row, int third, const QString& nodeId) = 0;
    virtual bool boardEditable() const = 0;

protected:
    ~BoardRowHost() = default;
};

// How the view wants a row decorated: selection, drop target, reorder mark.
struct RowDecor
{
    bool rowSelected = false;
    std::optional<std::pair<int, int>> frame; // thirds c0, c1 of the cell-selection frame
    std::vector<bool> pieceSelected;          // parallel to the layout's pieces
    std::optional<int> dropThird;             // a third cell tinted as a drop target
    std::optional<bool> reorderBelow;         // set: the reorder line, at the bottom when true
    bool closeOutOpen = false;
    std::string liftedAlloc; // drawn off the row while it is moved or glides; its pieces are skipped
    // The keyboard's cell, ringed while the board has the keyboard focus.
    std::optional<int> cursorThird;
    bool operator==(const RowDecor&) const = default;
};

// One worker's row of the board: label column, the painted track and the
// total column with its button.
class BoardRowWidget final : public QWidget
{
    Q_OBJECT
public:
    BoardRowWidget(BoardRowHost& host, QWidget* parent);

    void setRow(const BoardRow& row, bool editable);
    void setDecor(RowDecor decor);
    const BoardRow& row() const { return m_row; }
    const RowDecor& decor() const { return m_decor; }
    const RowGeometry& geometry() const { return m_geometry; }
    Button* button() const { return m_button; }
    // The row as last painted, at the scale of the device it was painted on.
    const QPixmap& rowCache() const { return m_cache; }
    // The third under a point of this widget, by the pointer rule; none off the track.
    std::optional<int> trackThirdAt(const QPointF& point) const;
    bool hasTrack() const { return !m_row.absent; }
    // The reorder grip shows while the pointer is over the row.
    bool showsReorderGrip() const { return m_hover.has_value(); }
    // Looks again where the pointer is, over `under` (the widget there): the
    // rows moved under a still pointer.
    void followPointer(const QWidget* under);

    // Drop handling, public so a drop can be delivered without a platform drag.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Whether the worker's name is cut short in the label column.
    bool nameIsCut() const;
    void relayout();
    // Drops the painted row and schedules a paint.
    void redraw();
    void placeButton();
    // The third a node dropped at the point would land on; none off the track.
    std::optional<int> nodeThirdAt(const QPointF& point) const;
    void startWorkerDrag();
    void clearHover();

    BoardRowHost& m_host;
    BoardRow m_row;
    bool m_editable = true;
    RowDecor m_decor;
    RowGeometry m_geometry;
    Button* m_button = nullptr;
    // The row as last painted: a window repaint blits the rows a change did
    // not touch instead of drawing fifty rows of text again.
    QPixmap m_cache;

    std::optional<QPointF> m_hover;
    int m_hoverPiece = -1;
    std::optional<QPointF> m_gripPress; // a press on the reorder grip, until it drags
};

} // namespace ht
