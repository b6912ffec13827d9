/*
 * Supplies the side panel's foot text as bold and plain runs, to be drawn in order.
 */
#include "planning/board_view_model.h"

namespace ht {

const std::vector<TextRun>& boardFootRuns()
{
    // Built once, on the first call. The runs carry their own spaces, so join them without
    // separators.
    static const std::vector<TextRun> runs{
        {"Drag a task onto a third to allocate. Drag anywhere across the grid — blocks included — to select "
         "cells; "},
        {"⌘C", true},
        {" copies, "},
        {"⌘V", true},
        {" pastes from the cell you select, down and right, on any day. "},
        {"Delete", true},
        {" clears. Move a block by its"},
        {" "},
        {"⠿", true},
        {" grip; drag its edge to grow it by thirds."},
    };
    return runs;
}

} // namespace ht
