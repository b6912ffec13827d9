#pragma once

#include "kit/style.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <string>
#include <string_view>

class QPainter;

namespace ht {
struct BoardRect;
}

// Painting helpers shared by the board's custom-painted parts. Every colour
// is a palette token of the style module, at most with its alpha changed.
namespace ht::board {

// The drag kind of a worker's row being reordered; the payload is the id.
inline constexpr char workerMimeType[] = "application/x-ht-worker";

QString qstr(std::string_view text);
QRectF rectOf(const BoardRect& r);

// A palette token at the given alpha (0–255).
QColor token(std::string_view name, int alpha);
// The light red of the selection bar's destructive button.
QColor selbarDanger();

// A rounded rectangle with an optional fill and a dashed or solid border.
void roundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                qreal borderWidth = 1, bool dashed = false);
// Diagonal stripes clipped to a rounded rectangle.
void hatch(QPainter& painter, const QRectF& rect, qreal radius, const QColor& stripe, qreal period,
           qreal width);

// What a block is painted with. The fill is opaque (laid on paper); the
// text colour is chosen against it so that name and hours read at 4.5 : 1
// or more. A "complete" block fades its fill, never its text.
struct BlockColours
{
    QColor fill;
    QColor text;
    bool halo = false; // dark text on a tint gets a faint white halo
};
BlockColours blockColours(const QColor& colour, bool solid, bool complete);

// What fits into a block of the given width, in this order of priority:
// the name (cut with an ellipsis, but not below a few letters), then the
// hours (only ever whole), then the move grip alone. Widths are those of
// the block, its full name and its hours text; x offsets from the block's left.
struct BlockContent
{
    bool grip = false;
    bool name = false;
    bool hours = false;
    qreal nameLeft = 0;
    qreal nameWidth = 0;
    qreal hoursWidth = 0; // right-aligned, 8 px from the right edge
};
inline constexpr qreal blockPad = 8;
inline constexpr qreal minNameWidth = 26;
BlockContent blockContent(qreal width, qreal nameWidth, qreal hoursWidth, bool editable, qreal gripWidth);

// Text styles of the board.
style::TextStyle bodyText(qreal px, int weight = 400);
style::TextStyle figureText(qreal px, int weight = 400);

} // namespace ht::board
