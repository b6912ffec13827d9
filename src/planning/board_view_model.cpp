/*
 * Builds the board's help text as a fixed sequence of runs, with the key names and the grip glyph
 * in bold; the runs carry their own spaces, so they can be joined without adding any.
 */
#include "planning/board_view_model.h"

namespace ht {

std::vector<TextRun> boardFootRuns(std::string_view copyKeys, std::string_view pasteKeys)
{
    return {
        {"Drag a task onto a third to allocate. Drag anywhere across the grid — blocks included — to select "
         "cells; "},
        {std::string(copyKeys), true},
        {" copies, "},
        {std::string(pasteKeys), true},
        {" pastes from the cell you select, down and right, on any day. "},
        {"Delete", true},
        {" clears. Move a block by its"},
        {" "},
        {"⠿", true},
        {" grip; drag its edge to grow it by thirds."},
    };
}

} // namespace ht
