#pragma once

#include "state/farm_state.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ht {

// What an area tree draws, computed without a window: the filter's visible
// set and the list of rows for a state, a filter and the collapsed areas.

enum class TreeRowKind { Area, Task };

struct TreeRow
{
    std::string nodeId;
    int depth = 0;
    TreeRowKind kind = TreeRowKind::Area;
    bool open = true; // areas: children shown (always true while filtering)
    bool operator==(const TreeRow&) const = default;
};

struct TreeFilter
{
    bool active = false;                     // the text is not blank
    std::string text;                        // trimmed, as typed
    std::string folded;                      // trimmed and lower-cased
    std::unordered_set<std::string> visible; // matches and all their ancestors
};

// Every unarchived node whose lower-cased name holds the trimmed, lower-cased
// filter (tasks only when includeTasks), with all its ancestors, archived
// ones too. Inactive for a blank filter.
TreeFilter treeFilter(const FarmState& state, std::string_view filter, bool includeTasks);

// Rows in drawing order: top-level areas in node order, each followed while
// open by its child areas (recursively) and then its tasks. While the
// filter is active only nodes of its visible set are drawn and every area
// counts as open.
std::vector<TreeRow> treeRows(const FarmState& state, const TreeFilter& filter, bool includeTasks,
                              const std::set<std::string>& collapsedAreas);

// True when an active filter matched nothing at all: the tree then shows
// nothingMatchesText instead of rows.
bool nothingMatches(const TreeFilter& filter);
// Nothing matches "text".
std::string nothingMatchesText(const TreeFilter& filter);

// Takes every collapsed ancestor of the node out of the set so that the node
// is visible; returns whether anything changed.
bool reopenAncestors(const FarmState& state, std::string_view nodeId, std::set<std::string>& collapsedAreas);

} // namespace ht
