#pragma once

#include "planning/board_layout.h"

#include <QPointF>
#include <QSizeF>

#include <cstddef>
#include <optional>

class QPainter;

namespace ht {

struct RowDecor;
struct RowGeometry;
namespace board {
struct BlockContent;
}

// Draws one worker's row from the geometry hit-testing reads, apart from the
// widget's pointer and drop handling. What the widget caches (paintRow) and
// what a drag changes over the cached row (paintOverlay) are drawn apart.
class BoardRowPainter final
{
public:
    // The pointer over the row, if any, and the piece it hovers (-1: none).
    BoardRowPainter(const BoardRow& row, const RowGeometry& geometry, const RowDecor& decor, bool editable,
                    const std::optional<QPointF>& hover = std::nullopt, int hoverPiece = -1);

    void paintRow(QPainter& painter, const QSizeF& size) const;
    // The drop target's cell and the keyboard's cursor.
    void paintOverlay(QPainter& painter) const;
    // What a block has room to show, for painting and tooltips alike.
    board::BlockContent contentOf(std::size_t index) const;
    // Whether the worker's name is cut short in the label column.
    bool nameIsCut() const;

private:
    void paintLabel(QPainter& painter) const;
    void paintTrack(QPainter& painter) const;
    void paintBlock(QPainter& painter, std::size_t index) const;
    void paintOffPlan(QPainter& painter) const;
    void paintOutMark(QPainter& painter) const;
    void paintTotal(QPainter& painter) const;

    const BoardRow& m_row;
    const RowGeometry& m_geometry;
    const RowDecor& m_decor;
    bool m_editable;
    std::optional<QPointF> m_hover;
    int m_hoverPiece;
};

} // namespace ht
