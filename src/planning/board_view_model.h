#pragma once

#include <string>
#include <vector>

namespace ht {

// A piece of running text, drawn bold or plain.
struct TextRun
{
    std::string text;
    bool bold = false;
};

// The board's side-panel foot: how to plan, select, copy and move.
const std::vector<TextRun>& boardFootRuns();

} // namespace ht
