#include "planning/board_view_model.h"

#include "calendar/calendar.h"

#include <algorithm>

namespace ht {

EventDraft planThirds(const FarmState& state, std::string_view date, std::string_view workerId,
                      std::string_view nodeId, const std::vector<int>& thirds, const Clock& clock)
{
    std::string id;
    std::vector<int> merged = thirds;
    for (const auto& [key, allocation] : state.allocations) {
        if (allocation.date == date && allocation.workerId == workerId && allocation.nodeId == nodeId) {
            id = key;
            merged.insert(merged.end(), allocation.thirds.begin(), allocation.thirds.end());
            break;
        }
    }
    if (id.empty())
        id = newEntityId("alc", clock);
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    Json payload{{"date", std::string(date)},
                 {"workerId", std::string(workerId)},
                 {"nodeId", std::string(nodeId)},
                 {"thirds", merged}};
    return EventDraft("alloc.planned", std::move(id), std::move(payload));
}

const std::vector<TextRun>& boardFootRuns()
{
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
