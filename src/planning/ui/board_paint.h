#pragma once

#include "app/ui/style.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <string>
#include <string_view>

class QPainter;

// Painting helpers shared by the board's custom-painted parts. Every colour
// is a palette token of the style module, at most with its alpha changed.
namespace ht::board {

// The drag kind of a worker's row being reordered; the payload is the id.
inline constexpr char workerMimeType[] = "application/x-ht-worker";

QString qstr(std::string_view text);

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

// Text styles of the board.
style::TextStyle bodyText(qreal px, int weight = 400);
style::TextStyle figureText(qreal px, int weight = 400);

} // namespace ht::board
