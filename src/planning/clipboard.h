#pragma once

#include "log/event.h"
#include "planning/board_layout.h"
#include "planning/board_selection.h"
#include "state/farm_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

struct ClipboardItem
{
    int dRow = 0; // row offset from the copied rectangle's top row
    std::string nodeId;
    std::vector<int> thirds; // absolute thirds 0–2, ascending
    bool operator==(const ClipboardItem&) const = default;
};

// The board's own copy buffer. It names no worker and no day, so it
// survives a change of the shown day and pastes onto any rows.
struct BoardClipboard
{
    int baseCol = 0; // first third of the copied rectangle
    int rows = 1;
    int cols = 1;
    std::vector<ClipboardItem> items;
    bool operator==(const BoardClipboard&) const = default;
};

struct PastePiece
{
    std::string nodeId;
    std::vector<int> thirds;
};

// Thirds lo … hi, inclusive.
struct ClearedThirds
{
    int lo = 0;
    int hi = 2;
    bool contains(int third) const { return third >= lo && third <= hi; }
};

// Fills the clipboard from the selection; leaves it as it was (and returns
// false) when nothing was copied. Works on any day.
bool copySelection(const FarmState& state, const PlanningDay& day, const BoardSelection& selection,
                   std::optional<BoardClipboard>& clipboard);

// Drafts that empty the rectangle's thirds of the selected allocations;
// none without a rectangle or on a day that is not editable. Closed-out
// allocations stay, without thirds, so their hours are kept.
std::vector<EventDraft> clearSelection(const FarmState& state, const PlanningDay& day,
                                       const BoardSelection& selection);

// Drafts that paste the clipboard at the rectangle's top-left cell (tiled
// when the rectangle is a multiple of it), or into every selected row at
// the copied thirds; none on a day that is not editable.
std::vector<EventDraft> pasteClipboard(const FarmState& state, const PlanningDay& day,
                                       const BoardSelection& selection,
                                       const std::optional<BoardClipboard>& clipboard, const Clock& clock);

// Appends drafts that replace what the worker holds on the day within the
// cleared thirds with the pieces, merging each piece into the worker's
// allocation of its node.
void placeInRow(std::vector<EventDraft>& drafts, const FarmState& state, std::string_view date,
                std::string_view workerId, const std::vector<PastePiece>& pieces, ClearedThirds cleared,
                const Clock& clock);

// The footer's "· 2 blocks on the clipboard — select a cell and Ctrl+V, any
// day", with the paste key as the platform writes it; empty without items.
std::string clipboardFooterText(const std::optional<BoardClipboard>& clipboard, std::string_view pasteKeys);

} // namespace ht
