#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ht {

// A piece of running text, drawn bold or plain.
struct TextRun
{
    std::string text;
    bool bold = false;
};

// The board's side-panel foot: how to plan, select, copy and move, with the
// copy and paste keys as the platform writes them ("Ctrl+C").
std::vector<TextRun> boardFootRuns(std::string_view copyKeys, std::string_view pasteKeys);

} // namespace ht
