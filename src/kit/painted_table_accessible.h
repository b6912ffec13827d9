#pragma once

namespace ht {

// How assistive technology reads a PaintedTable: a table of cells, row by
// row, each cell named by the texts it shows and its painted buttons as
// buttons that can be pressed. Registers the interfaces once; more calls do
// nothing.
void installPaintedTableAccessible();

class PaintedTable;
// The table's keyboard cursor moved, or what lies under it changed: a
// focused table tells assistive technology the cell or button it is on.
void paintedTableCurrentChanged(PaintedTable* table);

} // namespace ht
