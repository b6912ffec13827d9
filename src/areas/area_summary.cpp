/*
 * Adds up recorded hours per node, per subtree and per worker, counts open tasks and listed areas,
 * and reads the text of a new item. nodeTotals walks the allocations once, and grandTotal and
 * subtreeSummary then work from its map, so that map must come from the same state as the one
 * passed beside it. whoWorkedHere returns to the allocations because the map keeps no worker ids.
 */
#include "areas/area_summary.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "areas/tree_rows.h"

#include <algorithm>
#include <unordered_set>

namespace ht {

NodeTotals nodeTotals(const FarmState& state)
{
    NodeTotals totals;
    for (const auto& [id, allocation] : state.allocations) {
        // Also guards the dereference of actual below.
        if (!countsActual(allocation))
            continue;
        NodeTotal& total = totals[allocation.nodeId];
        total.hours += *allocation.actual;
        // A new entry's last is empty, which compares less than any non-empty date, so the first
        // date replaces it.
        if (allocation.date > total.last)
            total.last = allocation.date;
    }
    return totals;
}

double grandTotal(const NodeTotals& totals)
{
    double hours = 0;
    for (const auto& [id, total] : totals)
        hours += total.hours;
    return hours;
}

SubtreeSummary subtreeSummary(const FarmState& state, const NodeTotals& totals, std::string_view nodeId)
{
    SubtreeSummary summary;
    for (const std::string& id : descendantSet(state, nodeId)) {
        if (const auto it = totals.find(id); it != totals.end()) {
            summary.hours += it->second.hours;
            if (!summary.last || it->second.last > *summary.last)
                summary.last = it->second.last;
        }
        const Node* node = state.nodes.find(id);
        if (node && node->kind == "task" && node->state == "open" && !node->archived)
            ++summary.openTasks;
    }
    return summary;
}

int openTaskCount(const FarmState& state)
{
    int count = 0;
    for (const auto& [id, node] : state.nodes)
        if (node.kind == "task" && node.state == "open" && !node.archived)
            ++count;
    return count;
}

int listedAreaCount(const FarmState& state)
{
    // The tree's own walk, so the figure is what the tree shows, areas only.
    return int(treeRows(state, TreeFilter{}, false, {}).size());
}

std::vector<const Node*> listedChildren(const FarmState& state, std::string_view areaId,
                                        std::string_view kind, bool includeArchived)
{
    std::vector<const Node*> children;
    for (const std::string& id : state.nodeOrder) {
        const Node* node = state.nodes.find(id);
        // A top-level node has no parentId, so it never matches; the test must precede the
        // dereference.
        if (node && node->parentId && *node->parentId == areaId && node->kind == kind &&
            (includeArchived || !node->archived))
            children.push_back(node);
    }
    return children;
}

std::vector<WorkerHours> whoWorkedHere(const FarmState& state, std::optional<std::string_view> areaId)
{
    // Stays empty for the whole farm, where the areaId test below skips the lookup.
    std::unordered_set<std::string> subtree;
    if (areaId)
        subtree = descendantSet(state, *areaId);
    std::vector<WorkerHours> lines; // in the order the workers were first met
    // The keys view the ids in the state, not the copies in lines, which may move as the vector
    // grows.
    std::unordered_map<std::string_view, std::size_t> lineOf;
    for (const auto& [id, allocation] : state.allocations) {
        if (!countsActual(allocation) || (areaId && !subtree.contains(allocation.nodeId)))
            continue;
        // The size before the push is the new line's index: B 2 h, A 3 h, B 1 h gives B at 0 and A
        // at 1, both 3 h.
        const auto [it, fresh] = lineOf.try_emplace(allocation.workerId, lines.size());
        if (fresh)
            lines.push_back({allocation.workerId, 0});
        lines[it->second].hours += *allocation.actual;
    }
    // Erasing shifts the lines, so the indexes in lineOf are no longer valid from here on.
    std::erase_if(lines, [&](const WorkerHours& line) { return !state.workers.contains(line.workerId); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const WorkerHours& a, const WorkerHours& b) { return a.hours > b.hours; });
    return lines;
}

std::optional<NewItem> parseNewItem(std::string_view text)
{
    const std::string trimmed = trimText(text);
    // back() below needs a non-empty string.
    if (trimmed.empty())
        return std::nullopt;
    if (trimmed.back() != '/')
        return NewItem{"task", trimmed};
    // Only the one final slash goes; slashes inside stay part of the name.
    std::string name = trimText(std::string_view(trimmed).substr(0, trimmed.size() - 1));
    // "Block A /" gives "Block A", while "/" leaves nothing.
    if (name.empty())
        return std::nullopt;
    return NewItem{"area", std::move(name)};
}

} // namespace ht
