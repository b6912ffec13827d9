#pragma once

#include "state/farm_state.h"
#include "workers/actual_totals.h"

#include <string>
#include <string_view>
#include <vector>

namespace ht {

struct MarkCounts
{
    int vacation = 0;
    int sick = 0;
    int no_show = 0;
    int partial = 0;
    bool operator==(const MarkCounts&) const = default;
};

// Everything recorded for one worker over all time.
struct WorkerHistory
{
    ActualTotalsMap byRoot; // by top-level area of the booked node, first met first
    ActualTotalsMap byNode; // by booked node
    ActualTotals total;
    MarkCounts marks; // over all dates, future ones included
};

// The counting allocations of the worker (actual set and not 0) by root and
// node, and the worker's attendance marks by kind. Pure.
WorkerHistory workerHistory(const FarmState& state, std::string_view workerId);
// The same from the worker's counting allocations, in the state's order,
// as an index of the state holds them: reads only the worker's records.
WorkerHistory workerHistory(const FarmState& state, std::string_view workerId,
                            const std::vector<const Allocation*>& counting);

// The root of a node: its top-level area, or the node itself when it has no
// ancestor (a missing node included).
std::string rootOf(const FarmState& state, std::string_view nodeId);

// One group of the history table and strip.
struct HistoryGroup
{
    std::string rootId;
    const ActualTotals* totals = nullptr; // into the history
    // The booked nodes under the root, largest hours first, without the root
    // itself and without nodes missing from the state.
    std::vector<std::pair<std::string, const ActualTotals*>> nodes;
};
// byRoot by hours, largest first, equal hours in first-met order. The
// pointers live as long as the history.
std::vector<HistoryGroup> historyGroups(const FarmState& state, const WorkerHistory& history);

// A stat card of the pane.
struct HistoryStat
{
    std::string key;
    std::string value;
    bool operator==(const HistoryStat&) const = default;
};
// "Hours", "Days worked", "Areas", then a card per attendance kind above 0.
std::vector<HistoryStat> historyStats(const WorkerHistory& history);

// Segment extents of the "Where the time went" strip: widths share the
// width minus the gaps by hours, none below minWidth.
struct StripSegment
{
    double x = 0;
    double width = 0;
};
std::vector<StripSegment> stripSegments(const std::vector<double>& hours, double width, double gap = 2,
                                        double minWidth = 3);

// "Nothing recorded yet — {name}'s closed-out days will land here."
std::string nothingRecordedText(std::string_view name);

} // namespace ht
