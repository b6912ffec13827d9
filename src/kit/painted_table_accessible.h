#pragma once

namespace ht {

// How assistive technology reads a PaintedTable: a table of cells, row by
// row, each cell named by the texts it shows and its painted buttons as
// buttons that can be pressed. Registers the interfaces once; more calls do
// nothing.
void installPaintedTableAccessible();

} // namespace ht
