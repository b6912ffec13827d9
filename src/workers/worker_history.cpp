/*
 * Turns the allocations and attendance marks of one worker into the figures shown for them.
 * workerHistory() adds everything up in one pass; historyGroups() and historyStats() then arrange
 * that result for display, and stripSegments() turns a list of hours into positions and widths.
 * Nothing here changes the state.
 */
#include "workers/worker_history.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"

#include <algorithm>
#include <unordered_map>

namespace ht {

std::string rootOf(const FarmState& state, std::string_view nodeId)
{
    const std::vector<const Node*> ancestors = ancestorsOf(state, nodeId);
    // The first ancestor is taken as the top-level one. A node without ancestors is its own root.
    return ancestors.empty() ? std::string(nodeId) : ancestors.front()->id;
}

// Finds the counting allocations by going through the whole state. A caller that already has them
// uses the overload below, which takes its list as given and does not check worker or status
// again.
WorkerHistory workerHistory(const FarmState& state, std::string_view workerId)
{
    std::vector<const Allocation*> counting;
    for (const auto& [id, allocation] : state.allocations)
        if (allocation.workerId == workerId && countsActual(allocation))
            counting.push_back(&allocation);
    return workerHistory(state, workerId, counting);
}

WorkerHistory workerHistory(const FarmState& state, std::string_view workerId,
                            const std::vector<const Allocation*>& counting)
{
    WorkerHistory history;
    // A worker books the same few nodes day after day: find each root once.
    std::unordered_map<std::string_view, std::string> roots;
    for (const Allocation* allocation : counting) {
        // The keys are views of the allocations' own node ids, so looking one up copies no text. A
        // new entry starts empty and is filled at once.
        auto [root, fresh] = roots.try_emplace(allocation->nodeId);
        if (fresh)
            root->second = rootOf(state, allocation->nodeId);
        // Hours booked on a child count under its root, under the child itself and in the total;
        // hours booked on a root use the same id in both maps.
        accumulateActual(history.byRoot, root->second, *allocation);
        accumulateActual(history.byNode, allocation->nodeId, *allocation);
        accumulateActual(history.total, *allocation);
    }
    for (const auto& [key, mark] : state.attendance) {
        if (!rowKeyIsWorkers(key, workerId))
            continue;
        if (mark.kind == "vacation")
            ++history.marks.vacation;
        else if (mark.kind == "sick")
            ++history.marks.sick;
        else if (mark.kind == "no_show")
            ++history.marks.no_show;
        else if (mark.kind == "partial")
            ++history.marks.partial;
    }
    return history;
}

// The groups hold pointers to the totals inside the history, so the history must outlive them and
// stay unchanged.
std::vector<HistoryGroup> historyGroups(const FarmState& state, const WorkerHistory& history)
{
    std::vector<HistoryGroup> groups;
    for (const auto& [rootId, totals] : history.byRoot)
        groups.push_back({rootId, &totals, {}});
    // Most hours first; equal hours keep the order of the map, so rows do not swap places between
    // redraws.
    std::stable_sort(groups.begin(), groups.end(), [](const HistoryGroup& a, const HistoryGroup& b) {
        return a.totals->hours > b.totals->hours;
    });

    for (HistoryGroup& group : groups) {
        // The root's own bookings and nodes gone from the state get no line, so the lines may add
        // up to less than the group. With 2 h on the root and 6 h on a child, the group says 8 and
        // lists only the child's 6.
        for (const auto& [nodeId, totals] : history.byNode)
            if (nodeId != group.rootId && state.nodes.contains(nodeId) &&
                rootOf(state, nodeId) == group.rootId)
                group.nodes.emplace_back(nodeId, &totals);
        std::stable_sort(group.nodes.begin(), group.nodes.end(),
                         [](const auto& a, const auto& b) { return a.second->hours > b.second->hours; });
    }
    return groups;
}

std::vector<HistoryStat> historyStats(const WorkerHistory& history)
{
    std::vector<HistoryStat> stats{{"Hours", readableHours(history.total.hours)},
                                   {"Days worked", readableCount(history.total.days.size())},
                                   {"Areas", readableCount(history.byRoot.size())}};
    const std::pair<const char*, int> kinds[] = {{"vacation", history.marks.vacation},
                                                 {"sick", history.marks.sick},
                                                 {"no-show", history.marks.no_show},
                                                 {"partial day", history.marks.partial}};
    // The first three figures show even at zero, but a kind of mark only once it has occurred.
    for (const auto& [label, count] : kinds)
        if (count > 0)
            stats.push_back({label, readableCount(std::size_t(count))});
    return stats;
}

// With hours 2, 1 and 0, width 100, gap 2 and minimum 3, the space is 96. The first pass gives 64,
// 32 and 0, and pins the last at 3. The second shares the remaining 93 as 62 and 31, placed at 0,
// 64 and 97, which ends exactly at 100.
std::vector<StripSegment> stripSegments(const std::vector<double>& hours, double width, double gap,
                                        double minWidth)
{
    std::vector<StripSegment> segments(hours.size());
    if (hours.empty())
        return segments;
    const double space = std::max(0.0, width - gap * double(hours.size() - 1));
    // Segments that would fall below the minimum get it; the rest share what
    // is left by their hours. Raising one can push another under, so repeat.
    std::vector<bool> pinned(hours.size(), false);
    // Pins are never taken back, so each repeat has at least one more and the loop must end.
    for (bool changed = true; changed;) {
        changed = false;
        double freeHours = 0;
        double freeSpace = space;
        for (std::size_t i = 0; i < hours.size(); ++i) {
            if (pinned[i])
                freeSpace -= minWidth;
            else
                freeHours += std::max(0.0, hours[i]);
        }
        for (std::size_t i = 0; i < hours.size(); ++i) {
            if (pinned[i]) {
                segments[i].width = minWidth;
                continue;
            }
            const double share = freeHours > 0 ? std::max(0.0, hours[i]) / freeHours : 0;
            // Many pinned segments can take more than the whole space, which would make the
            // remainder negative; it then counts as zero.
            segments[i].width = std::max(0.0, freeSpace) * share;
            if (segments[i].width < minWidth) {
                pinned[i] = true;
                changed = true;
            }
        }
    }
    double x = 0;
    for (StripSegment& segment : segments) {
        segment.x = x;
        x += segment.width + gap;
    }
    return segments;
}

std::string nothingRecordedText(std::string_view name)
{
    return "Nothing recorded yet \u2014 " + std::string(name) + "'s closed-out days will land here.";
}

} // namespace ht
