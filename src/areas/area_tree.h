#pragma once

#include "state/farm_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ht {

// Read-only queries over the tree of areas and tasks and the allocations
// booked on it. The returned pointers point into the given state and live
// as long as it does.

// Unarchived nodes under the parent (none: the top level), optionally of
// one kind ("area" or "task"), in node order.
std::vector<const Node*> childrenOf(const FarmState& state, std::optional<std::string_view> parentId,
                                    std::optional<std::string_view> kind = std::nullopt);
// Top-level ancestor first, direct parent last; the node itself is not in it.
// Stops at a missing parent and before a node it has already collected.
std::vector<const Node*> ancestorsOf(const FarmState& state, std::string_view id);
// "Orchard – Block A – Pruning"; "—" for a missing node.
std::string pathLabel(const FarmState& state, std::string_view id);
// The id and every node below it, archived ones included.
std::unordered_set<std::string> descendantSet(const FarmState& state, std::string_view id);

// In allocation order.
std::vector<const Allocation*> allocationsOnDate(const FarmState& state, std::string_view date,
                                                 std::optional<std::string_view> workerId = std::nullopt);
// Dates from `from` to `to`, both included, compared as text.
std::vector<const Allocation*> allocationsInRange(const FarmState& state, std::string_view from,
                                                  std::string_view to);

// The counting rule of every rollup: the actual is set and not 0.
bool countsActual(const Allocation& allocation);

struct ActualsRollup
{
    double hours = 0;
    int workers = 0; // distinct worker ids among the counting allocations
    int days = 0;    // distinct dates among them
    bool operator==(const ActualsRollup&) const = default;
};

ActualsRollup rollupActuals(const std::vector<const Allocation*>& allocations);

struct TaskLine
{
    std::string nodeId;
    std::string name;
    double hours = 0;
    int workers = 0;
    bool operator==(const TaskLine&) const = default;
};

struct ChildAreaLine
{
    std::string areaId;
    std::string name;
    double hours = 0;
    int workers = 0;
    int days = 0;
    bool operator==(const ChildAreaLine&) const = default;
};

struct AreaRollup
{
    std::string areaId;
    std::string name; // the area's own short name, "—" when missing
    double hours = 0;
    int workers = 0;
    int days = 0;
    std::vector<TaskLine> taskLines;       // own line first, then direct tasks in node order
    std::vector<ChildAreaLine> childAreas; // direct sub-areas in node order
};

inline constexpr std::string_view ownAreaLineName = "Booked on the area itself";

AreaRollup areaRollup(const FarmState& state, std::string_view areaId, std::string_view from,
                      std::string_view to);

inline constexpr std::array<std::string_view, 8> areaPalette{"#2b7540", "#b5822a", "#4671c4", "#bc5b2e",
                                                             "#12968c", "#96458f", "#7d9126", "#b04a78"};

// A palette colour from a hash over the text's UTF-16 code units ("abc" → "#4671c4").
std::string colourForText(std::string_view text);
// One or two capital letters: the first characters of the first two words
// of the trimmed name ("Gerrit van Rooyen" gives "GV"); empty for a blank name.
// With colourForText of the id, a worker's badge.
std::string initials(std::string_view name);
// The colour of the node's top-level area, by that area's place among the
// top-level areas in node order; the text hash of the root id otherwise.
std::string areaColour(const FarmState& state, std::string_view id);
// The colour at alpha 0x2b: "#2b7540" → "#2b75402b".
std::string tint(std::string_view colour);

} // namespace ht
