/*
 * Computes the event drafts for planning, moving, re-planning and resizing blocks, and leaves the
 * state it reads unchanged. A planning draft carries the allocation's complete new list of thirds,
 * not a difference, so each function works out the full set first. A resize begins with
 * startResize and follows the pointer through resizeHoverTo; resizePreview and resizeRelease then
 * read the same lo … hi from the drag, one to show the row and the other to produce the drafts.
 */
#include "planning/block_editing.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "planning/board_layout.h"

#include <algorithm>

namespace ht {

namespace {

EventDraft plannedDraft(std::string id, std::string_view date, std::string_view workerId,
                        std::string_view nodeId, const std::vector<int>& thirds)
{
    Json payload{{"date", std::string(date)},
                 {"workerId", std::string(workerId)},
                 {"nodeId", std::string(nodeId)},
                 {"thirds", thirds}};
    return EventDraft("alloc.planned", std::move(id), std::move(payload));
}

// Both bounds belong to the range that is dropped: {0, 1, 2} without 1 … 2 leaves {0}. The rest
// keep their order.
std::vector<int> thirdsOutside(const std::vector<int>& thirds, int lo, int hi)
{
    std::vector<int> kept;
    for (int t : thirds)
        if (t < lo || t > hi)
            kept.push_back(t);
    return kept;
}

bool holdsWithin(const std::vector<int>& thirds, int lo, int hi)
{
    return std::any_of(thirds.begin(), thirds.end(), [&](int t) { return t >= lo && t <= hi; });
}

std::vector<int> run(int lo, int hi)
{
    std::vector<int> thirds;
    for (int t = lo; t <= hi; ++t)
        thirds.push_back(t);
    return thirds;
}

} // namespace

EventDraft planThirds(const FarmState& state, std::string_view date, std::string_view workerId,
                      std::string_view nodeId, const std::vector<int>& thirds, const Clock& clock)
{
    std::string id;
    std::vector<int> merged = thirds;
    for (const Allocation* allocation : allocationsOnDate(state, date, workerId)) {
        if (allocation->nodeId == nodeId) {
            id = allocation->id;
            merged.insert(merged.end(), allocation->thirds.begin(), allocation->thirds.end());
            break;
        }
    }
    if (id.empty())
        id = newEntityId("alc", clock);
    // std::unique drops only equal neighbours, so the sort has to come first: asking for {2, 1}
    // where {1} is already held gives {1, 2}.
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return plannedDraft(std::move(id), date, workerId, nodeId, merged);
}

std::vector<EventDraft> replanBlock(const FarmState& state, std::string_view date, std::string_view allocId,
                                    std::string_view nodeId, const Clock& clock)
{
    const Allocation* allocation = state.allocations.find(allocId);
    if (!allocation || allocation->nodeId == nodeId)
        return {};
    // Copies: the drafts are built from the state as it is now.
    const Allocation old = *allocation;
    std::vector<EventDraft> drafts;
    // planThirds cannot pick the old allocation as its merge target, because the check above made
    // sure that the nodes differ.
    drafts.push_back(planThirds(state, date, old.workerId, nodeId, old.thirds, clock));
    // The test is for presence, not amount: a recorded 0 also keeps the allocation.
    if (old.actual)
        drafts.push_back(plannedDraft(old.id, date, old.workerId, old.nodeId, {}));
    else
        drafts.emplace_back("alloc.removed", old.id, Json::object());
    return drafts;
}

std::optional<EventDraft> moveBlock(const FarmState& state, std::string_view date, std::string_view allocId,
                                    std::string_view targetWorkerId, int targetThird)
{
    const Allocation* allocation = state.allocations.find(allocId);
    if (!allocation)
        return std::nullopt;
    // Thirds 0 and 2 move as a run of two: the count moves, not the span.
    const int n = std::clamp(int(allocation->thirds.size()), 1, 3);
    // The latest start that still fits is 3 − n, so two thirds dropped on third 2 start at 1 and
    // cover 1 … 2. An allocation without thirds has n = 1 and lands on the target third alone.
    const int first = std::clamp(std::min(targetThird, 3 - n), 0, 2);
    return plannedDraft(allocation->id, date, targetWorkerId, allocation->nodeId, run(first, first + n - 1));
}

ResizeDrag startResize(std::string allocId, std::string workerId, int first, int last, bool leftEdge,
                       double trackLeft, double trackWidth, const std::array<double, 3>& thirdHours)
{
    ResizeDrag drag;
    drag.allocId = std::move(allocId);
    drag.workerId = std::move(workerId);
    // The fixed end is the one opposite the press: the left edge of a piece on 1 … 2 gives anchor
    // 2 and hover 1, so lo … hi equals the piece until hover changes.
    drag.anchor = leftEdge ? last : first;
    drag.hover = leftEdge ? first : last;
    drag.trackLeft = trackLeft;
    drag.trackWidth = trackWidth;
    drag.thirdHours = thirdHours;
    return drag;
}

bool resizeHoverTo(ResizeDrag& drag, double x)
{
    const int third = thirdAtX(drag.thirdHours, x, drag.trackLeft, drag.trackWidth);
    if (third == drag.hover)
        return false;
    // Hover may pass the anchor, since lo() and hi() put the two in order: anchor 1 with hover 0
    // covers 0 … 1.
    drag.hover = third;
    return true;
}

std::vector<Allocation> resizePreview(const std::vector<Allocation>& rowAllocations, const ResizeDrag& drag)
{
    const int lo = drag.lo();
    const int hi = drag.hi();
    std::vector<Allocation> preview = rowAllocations;
    // An allocation that loses every third stays in the preview with an empty list, so the result
    // has the same length and order as the input.
    for (Allocation& a : preview)
        a.thirds = a.id == drag.allocId ? run(lo, hi) : thirdsOutside(a.thirds, lo, hi);
    return preview;
}

std::vector<EventDraft> resizeRelease(const FarmState& state, std::string_view date, const ResizeDrag& drag)
{
    std::vector<EventDraft> drafts;
    const Allocation* allocation = state.allocations.find(drag.allocId);
    if (!allocation)
        return drafts;
    const int lo = drag.lo();
    const int hi = drag.hi();
    drafts.push_back(
        plannedDraft(allocation->id, date, allocation->workerId, allocation->nodeId, run(lo, hi)));
    for (const Allocation* other : allocationsOnDate(state, date, allocation->workerId)) {
        // Only the new range counts here. Thirds that the resized block gives up are not handed to
        // a neighbour.
        if (other->id == allocation->id || !holdsWithin(other->thirds, lo, hi))
            continue;
        const std::vector<int> kept = thirdsOutside(other->thirds, lo, hi);
        // Booked hours stay on the farm even when the block loses every third.
        if (!kept.empty() || other->actual)
            drafts.push_back(plannedDraft(other->id, date, other->workerId, other->nodeId, kept));
        else
            drafts.emplace_back("alloc.removed", other->id, Json::object());
    }
    return drafts;
}

} // namespace ht
