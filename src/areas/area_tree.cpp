/*
 * Answers questions about the node tree by following parent ids, sums counting allocations over
 * parts of it, and derives colours and initials for display. ancestorsOf walks upwards and feeds
 * the path labels and area colours; descendantSet walks downwards and tells areaRollup which
 * allocations belong to an area. The state is only read, and the sums go through countsActual so
 * that they agree on what counts. Parent links may be missing or form loops, and both walks still
 * end.
 */
#include "areas/area_tree.h"
#include "areas/text_case.h"
#include "log/utf8.h"

#include <algorithm>
#include <cstdint>

namespace ht {

namespace {

// UTF-16 code units of UTF-8 text; a malformed byte stands for U+FFFD.
template <class F> void forEachUtf16Unit(std::string_view text, F&& unit)
{
    for (const char32_t cp : decodeUtf8(text)) {
        if (cp >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair. For U+1F33F, v is 0xF33F; its
            // upper bits 0x3C give 0xD83C and its lower ten bits 0x33F give 0xDF3F.
            const char32_t v = cp - 0x10000;
            unit(static_cast<char16_t>(0xD800 + (v >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(cp));
        }
    }
}

} // namespace

std::vector<const Node*> childrenOf(const FarmState& state, std::optional<std::string_view> parentId,
                                    std::optional<std::string_view> kind)
{
    std::vector<const Node*> children;
    for (const std::string& id : state.nodeOrder) {
        const Node* node = state.nodes.find(id);
        if (!node || node->archived)
            continue;
        // A node without a parent matches only a request without one. A node whose parent id names
        // a missing node is therefore not listed at the top level.
        const bool sameParent = node->parentId ? (parentId && *parentId == *node->parentId) : !parentId;
        if (sameParent && (!kind || node->kind == *kind))
            children.push_back(node);
    }
    return children;
}

std::vector<const Node*> ancestorsOf(const FarmState& state, std::string_view id)
{
    std::vector<const Node*> chain; // direct parent first; reversed at the end
    const Node* current = state.nodes.find(id);
    while (current && current->parentId) {
        // With A under B and B under A, the walk from A collects B, meets A again and stops,
        // leaving just B in the chain.
        const Node* parent = state.nodes.find(*current->parentId);
        if (!parent)
            break;
        // An imported log can make the parent links loop.
        if (parent->id == id || std::find(chain.begin(), chain.end(), parent) != chain.end())
            break;
        chain.push_back(parent);
        current = parent;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::string pathLabel(const FarmState& state, std::string_view id)
{
    const Node* node = state.nodes.find(id);
    if (!node)
        return "—";
    std::string label;
    for (const Node* ancestor : ancestorsOf(state, id)) {
        label += ancestor->name;
        label += " – ";
    }
    label += node->name;
    return label;
}

std::unordered_set<std::string> descendantSet(const FarmState& state, std::string_view id)
{
    // The start id goes in without a lookup, so an id with no node still gives a set of one.
    std::unordered_set<std::string> set{std::string(id)};
    bool added = true;
    // One pass is not enough, because nodeOrder may list a child before its parent. With the order
    // c, b, a, where c is under b and b under a, a search from a adds b in the first pass, c in
    // the second and nothing in the third. A pass that adds nothing ends the search, so looping
    // parent links cannot keep it running.
    while (added) {
        added = false;
        for (const std::string& nodeId : state.nodeOrder) {
            const Node* node = state.nodes.find(nodeId);
            if (!node || !node->parentId || set.contains(nodeId) || !set.contains(*node->parentId))
                continue;
            set.insert(nodeId);
            added = true;
        }
    }
    return set;
}

std::vector<const Allocation*> allocationsOnDate(const FarmState& state, std::string_view date,
                                                 std::optional<std::string_view> workerId)
{
    std::vector<const Allocation*> found = state.allocations.onDate(date);
    if (workerId)
        std::erase_if(found, [&](const Allocation* a) { return a->workerId != *workerId; });
    return found;
}

std::vector<const Allocation*> allocationsInRange(const FarmState& state, std::string_view from,
                                                  std::string_view to)
{
    return state.allocations.inRange(from, to);
}

bool countsActual(const Allocation& allocation)
{
    // The test is for non-zero, not for positive, so a negative actual counts as well.
    return allocation.actual && *allocation.actual != 0;
}

ActualsRollup rollupActuals(const std::vector<const Allocation*>& allocations)
{
    ActualsRollup rollup;
    // Both sets hold views into the allocations, which must stay alive during the call. The
    // pointers are dereferenced without a null test.
    std::unordered_set<std::string_view> workers;
    std::unordered_set<std::string_view> days;
    for (const Allocation* allocation : allocations) {
        if (!countsActual(*allocation))
            continue;
        rollup.hours += *allocation->actual;
        workers.insert(allocation->workerId);
        days.insert(allocation->date);
    }
    rollup.workers = static_cast<int>(workers.size());
    rollup.days = static_cast<int>(days.size());
    return rollup;
}

AreaRollup areaRollup(const FarmState& state, std::string_view areaId, std::string_view from,
                      std::string_view to)
{
    // Narrowed once to the date range and the subtree; the total and the lines below are all
    // computed from this one list.
    const auto subtree = descendantSet(state, areaId);
    std::vector<const Allocation*> inSubtree;
    for (const Allocation* allocation : allocationsInRange(state, from, to))
        if (subtree.contains(allocation->nodeId))
            inSubtree.push_back(allocation);

    auto bookedOn = [&](auto&& accepts) {
        std::vector<const Allocation*> picked;
        for (const Allocation* allocation : inSubtree)
            if (accepts(allocation->nodeId))
                picked.push_back(allocation);
        return rollupActuals(picked);
    };

    AreaRollup result;
    result.areaId = std::string(areaId);
    const Node* area = state.nodes.find(areaId);
    result.name = area ? area->name : "—";
    // Workers and days are counted as distinct values, so the lines need not add up to the total:
    // one worker with hours on two tasks is 1 in both lines and 1 here. Hours on archived children
    // are in the total but have no line, since childrenOf leaves those nodes out.
    const ActualsRollup total = rollupActuals(inSubtree);
    result.hours = total.hours;
    result.workers = total.workers;
    result.days = total.days;

    const ActualsRollup own = bookedOn([&](const std::string& nodeId) { return nodeId == areaId; });
    // Lines whose hours sum to zero or less are dropped here and in the two loops below, while
    // their hours remain in the total.
    if (own.hours > 0)
        result.taskLines.push_back(
            {std::string(areaId), std::string(ownAreaLineName), own.hours, own.workers});

    for (const Node* task : childrenOf(state, areaId, "task")) {
        const ActualsRollup line = bookedOn([&](const std::string& nodeId) { return nodeId == task->id; });
        if (line.hours > 0)
            result.taskLines.push_back({task->id, task->name, line.hours, line.workers});
    }

    for (const Node* child : childrenOf(state, areaId, "area")) {
        // A sub-area's line covers its whole subtree, whereas a task line above takes just the
        // hours booked on the task's own id.
        const auto below = descendantSet(state, child->id);
        const ActualsRollup line =
            bookedOn([&](const std::string& nodeId) { return below.contains(nodeId); });
        if (line.hours > 0)
            result.childAreas.push_back({child->id, child->name, line.hours, line.workers, line.days});
    }
    return result;
}

std::string colourForText(std::string_view text)
{
    std::uint64_t h = 0;
    // Reducing at each step keeps h small. "abc" runs 97, then 97 * 31 + 98 = 3105, then 3105 * 31
    // + 99 = 96354, and 96354 % 8 = 2 picks the third palette colour.
    forEachUtf16Unit(text, [&](char16_t unit) { h = (h * 31 + unit) % 100000; });
    return std::string(areaPalette[h % 8]);
}

std::string initials(std::string_view name)
{
    // Decoding to code points first keeps a letter of several bytes whole.
    const std::vector<char32_t> cps = decodeUtf8(name);
    std::string out;
    int words = 0;
    bool inWord = false;
    for (char32_t c : cps) {
        if (isSpaceCodePoint(c)) {
            inWord = false;
            continue;
        }
        // Only the first character after a space or at the start is taken; inWord skips the rest
        // of the word.
        if (!inWord) {
            inWord = true;
            appendUtf8(out, upperCodePoint(c));
            if (++words == 2)
                break;
        }
    }
    return out;
}

std::string areaColour(const FarmState& state, std::string_view id)
{
    const auto ancestors = ancestorsOf(state, id);
    // A node without ancestors is its own root.
    const std::string root = ancestors.empty() ? std::string(id) : ancestors.front()->id;
    std::size_t n = 0;
    for (const std::string& nodeId : state.nodeOrder) {
        // The test comes before the counting, so n is the number of top-level areas ahead of the
        // root; the ninth area has n = 8 and wraps to the first colour. Archived areas are counted
        // too, so archiving one does not shift the colours of the others.
        if (nodeId == root)
            return std::string(areaPalette[n % 8]);
        const Node* node = state.nodes.find(nodeId);
        if (node && node->kind == "area" && !node->parentId)
            ++n;
    }
    return colourForText(root);
}

std::string tint(std::string_view colour)
{
    // Appends two hex digits, so the colour must be in the "#rrggbb" form without an alpha of its
    // own.
    return std::string(colour) + "2b";
}

} // namespace ht
