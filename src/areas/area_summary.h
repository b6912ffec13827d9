#pragma once

#include "state/farm_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ht {

// The figures of the Areas section: what was recorded on each node, summed
// over subtrees, and who did it. Pure functions of a state; a view may keep
// a result only while the state it came from is current.

struct NodeTotal
{
    double hours = 0;
    std::string last; // latest DateKey among the node's counting allocations
    bool operator==(const NodeTotal&) const = default;
};

// Per node id, over the counting allocations booked directly on it; nodes
// without any have no entry.
using NodeTotals = std::unordered_map<std::string, NodeTotal>;
NodeTotals nodeTotals(const FarmState& state);
// Every counting allocation of the farm.
double grandTotal(const NodeTotals& totals);

struct SubtreeSummary
{
    double hours = 0;                // over the whole subtree, archived nodes included
    std::optional<std::string> last; // latest date worked anywhere in it
    int openTasks = 0;               // unarchived tasks in state "open"
    bool operator==(const SubtreeSummary&) const = default;
};

SubtreeSummary subtreeSummary(const FarmState& state, const NodeTotals& totals, std::string_view nodeId);

// Unarchived tasks in state "open" anywhere in the tree.
int openTaskCount(const FarmState& state);
// The areas the tree lists: unarchived ones below no archived area.
int listedAreaCount(const FarmState& state);

// The direct children of the area of one kind in node order; archived ones
// only when asked for.
std::vector<const Node*> listedChildren(const FarmState& state, std::string_view areaId,
                                        std::string_view kind, bool includeArchived);

struct WorkerHours
{
    std::string workerId;
    double hours = 0;
    bool operator==(const WorkerHours&) const = default;
};

// Hours per worker over the counting allocations in the area's subtree (the
// whole farm for none), largest first; equal sums keep the order in which
// the workers were first met. Workers missing from the state are left out.
std::vector<WorkerHours> whoWorkedHere(const FarmState& state, std::optional<std::string_view> areaId);

// What the new-item field of an area's page adds: a text ending in "/" is a
// sub-area, anything else a task. None for a blank text or a bare "/".
struct NewItem
{
    std::string kind; // "area" or "task"
    std::string name; // trimmed
    bool operator==(const NewItem&) const = default;
};
std::optional<NewItem> parseNewItem(std::string_view text);

} // namespace ht
