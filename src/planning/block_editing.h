#pragma once

#include "log/event.h"
#include "state/farm_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// A third of one worker's row on the shown day.
struct BoardCellRef
{
    std::string workerId;
    int third = 0;
    bool operator==(const BoardCellRef&) const = default;
};

// A block being moved by its grip: the pointer's offset from the press and
// the third it would land on (none: released there, nothing changes).
struct MoveDrag
{
    std::string allocId;
    double dx = 0;
    double dy = 0;
    std::optional<BoardCellRef> target;
    bool operator==(const MoveDrag&) const = default;
};

// The pointer edits of the board's blocks as pure functions: state and
// arguments in, the drafts of one batch out. Every "alloc.planned" carries
// all four fields, with the shown day as its date.

// Plans the node on the worker's thirds of the day: merges into the first
// allocation of that worker, day and node (ascending union of thirds), or
// makes a new one. Other allocations on those thirds are left as they are,
// so a third held by another node is then shared in two lanes.
EventDraft planThirds(const FarmState& state, std::string_view date, std::string_view workerId,
                      std::string_view nodeId, const std::vector<int>& thirds, const Clock& clock);

// Moves the allocation to the target row as one run of as many thirds as it
// holds, starting at the target third or pulled left to end at third 2.
// Keeps node, actual and disposition; merges with nothing and takes nothing
// from the target row. None when the allocation no longer exists.
std::optional<EventDraft> moveBlock(const FarmState& state, std::string_view date, std::string_view allocId,
                                    std::string_view targetWorkerId, int targetThird);

// Re-plans an allocation onto another node: the node's allocation of the
// worker and day takes the same thirds (merging as planThirds does), and the
// old allocation gives them up: it is removed, or kept without thirds when
// it has recorded hours. One batch; empty when the allocation is gone or
// already on that node.
std::vector<EventDraft> replanBlock(const FarmState& state, std::string_view date, std::string_view allocId,
                                    std::string_view nodeId, const Clock& clock);

// A block being resized by one edge. `anchor` is the third at the fixed
// end and stays in the block; `hover` the third at the moving end.
struct ResizeDrag
{
    std::string allocId;
    std::string workerId; // the row's worker
    int anchor = 0;
    int hover = 0;
    double trackLeft = 0; // the track's left edge and width at the press
    double trackWidth = 0;
    std::array<double, 3> thirdHours{}; // the worker's three thirds, for thirdAtX
    int lo() const { return anchor < hover ? anchor : hover; }
    int hi() const { return anchor < hover ? hover : anchor; }
    bool operator==(const ResizeDrag&) const = default;
};

// The press on an edge of the piece covering thirds first … last.
ResizeDrag startResize(std::string allocId, std::string workerId, int first, int last, bool leftEdge,
                       double trackLeft, double trackWidth, const std::array<double, 3>& thirdHours);

// The third under the pointer by the geometry remembered at the press; true
// when `hover` changed.
bool resizeHoverTo(ResizeDrag& drag, double x);

// The row as the drag would leave it: the allocation holds lo … hi and every
// other allocation loses those thirds. Input and output: the row's
// allocations of the day, in order.
std::vector<Allocation> resizePreview(const std::vector<Allocation>& rowAllocations, const ResizeDrag& drag);

// The release: the allocation on lo … hi (replacing all its thirds, also
// those of its other pieces), then, in allocation order, each other
// allocation of the worker's day that held a third in lo … hi: re-planned on
// the thirds it keeps, or removed when it keeps none and has no actual.
// Empty when the allocation no longer exists.
std::vector<EventDraft> resizeRelease(const FarmState& state, std::string_view date, const ResizeDrag& drag);

} // namespace ht
