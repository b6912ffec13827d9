/*
 * Turns the nested areas of a farm state into the flat, indented list of rows an area tree draws.
 * treeFilter works out which nodes a typed filter lets through, and treeRows then walks the areas
 * depth first through appendArea, leaving out what that set lacks. Both should get the same state
 * and includeTasks, since the rows rely on the ids in the set. reopenAncestors edits only the
 * collapsed set; the rows have to be worked out again for it to show.
 */
#include "areas/tree_rows.h"

#include "areas/area_tree.h"
#include "areas/text_case.h"

namespace ht {

namespace {

void appendArea(const FarmState& state, const Node& area, int depth, const TreeFilter& filter,
                bool includeTasks, const std::set<std::string>& collapsedAreas, std::vector<TreeRow>& rows)
{
    // An active filter overrides the collapsed set without changing it, so areas fold back once
    // the filter is cleared.
    const bool open = filter.active || !collapsedAreas.contains(area.id);
    rows.push_back({area.id, depth, TreeRowKind::Area, open});
    if (!open)
        return;
    const auto shown = [&](const Node* node) { return !filter.active || filter.visible.contains(node->id); };
    for (const Node* child : childrenOf(state, area.id, "area"))
        if (shown(child))
            appendArea(state, *child, depth + 1, filter, includeTasks, collapsedAreas, rows);
    if (!includeTasks)
        return;
    for (const Node* task : childrenOf(state, area.id, "task"))
        if (shown(task))
            rows.push_back({task->id, depth + 1, TreeRowKind::Task, true});
}

} // namespace

TreeFilter treeFilter(const FarmState& state, std::string_view filter, bool includeTasks)
{
    TreeFilter result;
    result.text = trimText(filter);
    result.active = !result.text.empty();
    if (!result.active)
        return result;
    result.folded = lowerText(result.text);
    for (const std::string& id : state.nodeOrder) {
        const Node* node = state.nodes.find(id);
        if (!node || node->archived || (!includeTasks && node->kind == "task"))
            continue;
        if (lowerText(node->name).find(result.folded) == std::string::npos)
            continue;
        result.visible.insert(node->id);
        // Ancestors go in whether they match or not, since treeRows reaches a node only through
        // its parents: a hit on C in A > B > C needs A and B as well.
        for (const Node* ancestor : ancestorsOf(state, node->id))
            result.visible.insert(ancestor->id);
    }
    return result;
}

std::vector<TreeRow> treeRows(const FarmState& state, const TreeFilter& filter, bool includeTasks,
                              const std::set<std::string>& collapsedAreas)
{
    std::vector<TreeRow> rows;
    if (nothingMatches(filter))
        return rows;
    for (const Node* area : childrenOf(state, std::nullopt, "area"))
        if (!filter.active || filter.visible.contains(area->id))
            appendArea(state, *area, 0, filter, includeTasks, collapsedAreas, rows);
    return rows;
}

bool nothingMatches(const TreeFilter& filter)
{
    return filter.active && filter.visible.empty();
}

std::string nothingMatchesText(const TreeFilter& filter)
{
    return "Nothing matches \"" + filter.text + "\".";
}

bool reopenAncestors(const FarmState& state, std::string_view nodeId, std::set<std::string>& collapsedAreas)
{
    // In the loop erase stands left of ||, so it runs for each ancestor; with changed first, the
    // loop would stop erasing after its first hit.
    bool changed = false;
    for (const Node* ancestor : ancestorsOf(state, nodeId))
        changed = collapsedAreas.erase(ancestor->id) > 0 || changed;
    return changed;
}

} // namespace ht
