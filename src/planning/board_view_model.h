#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// Plans the node on the worker's thirds of the day: merges into the first
// allocation of that worker, day and node (ascending union of thirds), or
// makes a new one. Other allocations on those thirds are left as they are.
EventDraft planThirds(const FarmState& state, std::string_view date, std::string_view workerId,
                      std::string_view nodeId, const std::vector<int>& thirds, const Clock& clock);

// A piece of running text, drawn bold or plain.
struct TextRun
{
    std::string text;
    bool bold = false;
};

// The board's side-panel foot: how to plan, select, copy and move.
const std::vector<TextRun>& boardFootRuns();

} // namespace ht
