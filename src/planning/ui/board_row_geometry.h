#pragma once

#include "planning/board_layout.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace ht {

// Column widths shared by the rows and the header strip.
namespace boardColumns {
inline constexpr qreal label = 186;
inline constexpr qreal total = 92;
inline constexpr qreal trackInset = 6; // inside the middle column, each side
inline constexpr qreal gap = 4;        // between third columns and between lanes
inline constexpr qreal padY = 7;
inline constexpr qreal minInner = 44;
} // namespace boardColumns

// Where everything of a row lies, computed once per row or size change and
// read by painting and hit-testing alike.
struct RowGeometry
{
    QRectF grip;
    QRectF avatar;
    QRectF name;
    QRectF sub;
    QRectF trackArea;                // the middle column, inside its insets and the row's padding
    TrackGeometry track;             // absent rows: unused
    QRectF outMark;                  // absent rows only
    std::vector<QRectF> plusButtons; // parallel to the row's empty cells; null where none
    QRectF totalText;
    QRectF button; // the total column's button, when the row has one
};

qreal rowHeightFor(const BoardRow& row);
RowGeometry rowGeometry(const BoardRow& row, const QSizeF& size);

enum class RowPart { None, Label, WorkerGrip, Track, Block, Plus, OutMark, OffPlan, Total };

struct RowHit
{
    RowPart part = RowPart::None;
    int third = -1; // Track, Block, Plus: the third under the pointer
    int piece = -1; // Block: index into the layout's pieces
    BlockZone zone = BlockZone::Body;
};

RowHit rowHitAt(const BoardRow& row, const RowGeometry& geometry, const QPointF& point, bool editable);

} // namespace ht
