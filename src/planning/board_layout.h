#pragma once

#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event.h"
#include "state/farm_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// Fixed texts of the board that the widget shows as they are.
namespace boardText {
inline constexpr std::string_view reorderTip = "Drag to reorder";
inline constexpr std::string_view moveTip = "Drag to move";
inline constexpr std::string_view resizeTip = "Drag to grow or shrink by thirds";
inline constexpr std::string_view offPlanTip = "Recorded at close-out, not on the plan";
inline constexpr std::string_view offPlan = "off plan";
inline constexpr std::string_view offThird = "off";
inline constexpr std::string_view closeOut = "Close out";
inline constexpr std::string_view closed = "Closed ✓";
inline constexpr std::string_view closedTip = "Correcting an unsettled day is a plain edit";
inline constexpr std::string_view carriedHead = "Carried forward";
} // namespace boardText

// ---- Thirds under the pointer -------------------------------------------

// The third under a pointer at x over a track whose thirds take shares of
// the width by their hours (no minimum width, no gaps), so a third of 0
// hours is never hit unless all three are empty. x is clamped to the track.
int thirdAtX(const std::array<double, 3>& thirdHours, double x, double trackLeft, double trackWidth);
int thirdAtX(const Thirds& thirds, double x, double trackLeft, double trackWidth);

// ---- Block layout ---------------------------------------------------------

// One run of consecutive thirds of one allocation, drawn as one block.
struct BlockPiece
{
    std::string allocId;
    std::string nodeId;
    int start = 0; // first third
    int span = 1;  // number of thirds
    int lane = 0;  // from 0, top first
    int last() const { return start + span - 1; }
    bool overlaps(int c0, int c1) const { return start <= c1 && last() >= c0; }
    bool operator==(const BlockPiece&) const = default;
};

struct BlockLayout
{
    std::vector<BlockPiece> pieces; // by start, then longer first, then input order
    int laneCount = 0;              // lanes used; 0 without pieces
    bool operator==(const BlockLayout&) const = default;
};

// Cuts each allocation's thirds into runs and lays the runs into the first
// lane where they overlap nothing. Input: one row's allocations in order.
BlockLayout layoutBlocks(const std::vector<Allocation>& allocations);

// ---- One row of the day -------------------------------------------------

enum class RowButton { None, CloseOut, Closed };

// What a block shows; one per piece of the row's layout, in the same order.
struct BlockView
{
    BlockPiece piece;
    std::string name;      // "—" for a missing node
    std::string hoursText; // "3 h actual" on a closed row with an actual, else "{piece hours} h"
    std::string tooltip;   // the node's path label
    std::string colour;    // the area colour on a closed row, its tint on an open one
    bool solid = false;    // closed row: full colour, white text
    bool complete = false; // disposition "complete": drawn at 62 % opacity
    bool operator==(const BlockView&) const = default;
};

// An uncovered third, drawn as a dashed cell across all lanes.
struct ThirdCell
{
    int third = 0;
    double hours = 0;
    bool off = false;       // 0 hours: hatched, "off", never a target
    std::string buttonText; // "+ {hours} h"; empty when off or the board is not editable
    bool operator==(const ThirdCell&) const = default;
};

struct OffPlanItem
{
    std::string allocId;
    std::string text; // "{name} · {hours} h"
    bool operator==(const OffPlanItem&) const = default;
};

struct BoardRow
{
    int index = 0; // among the visible rows
    std::string workerId;
    std::string name;
    RowKey rowKey;
    std::vector<Allocation> allocations; // the worker's allocations of the day, in order
    std::optional<AttendanceMark> mark;
    bool absent = false;     // full-day absence: the out-mark strip replaces the track
    std::string outMarkText; // "Sick — Phoned in"; empty unless absent
    bool closed = false;
    Thirds thirds;               // the worker's own thirds
    DayFigures figures;          // with the row's mark
    std::string subLine;         // attendance label, or "{budget} h day" [+ " · short day"]
    double plannedHours = 0;     // thirds of the union of the allocations' thirds
    double actualHours = 0;      // sum of the actuals
    std::string totalText;       // "{hours} h": actual when closed, planned otherwise
    bool totalOffBudget = false; // closed and more than 0.01 off the budget: amber-deep
    RowButton button = RowButton::None;
    BlockLayout layout;
    std::vector<BlockView> blocks;
    std::vector<ThirdCell> emptyCells; // in third order
    std::vector<OffPlanItem> offPlan;
    int trackLanes = 1; // grid rows of the track: layout lanes (at least 1), +1 for the off-plan strip
    std::array<double, 3> columnShares{}; // drawn widths: max(hours, 0.35), as fractions summing to 1
    // Lets the board repaint only the rows a change touched.
    bool operator==(const BoardRow&) const = default;
};

// Builds one row from the given allocations, which are the worker's real
// ones of the day or a resize preview of them.
BoardRow buildBoardRow(const FarmState& state, std::string_view date, std::string_view workerId, int index,
                       std::vector<Allocation> allocations, bool editable, std::string_view today);

// ---- Track geometry: shared by painting and hit-testing -------------------

struct BoardRect
{
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const BoardRect&) const = default;
};

inline constexpr double minLaneHeight = 26;
inline constexpr double blockEdgeWidth = 9;
inline constexpr double blockGripWidth = 22;

struct TrackGeometry
{
    BoardRect track;
    std::array<BoardRect, 3> columns{}; // full height of the track
    int lanes = 1;
    double laneHeight = minLaneHeight;
    double gap = 0;

    BoardRect laneRect(int lane, int c0, int c1) const;
    BoardRect pieceRect(const BlockPiece& piece) const
    {
        return laneRect(piece.lane, piece.start, piece.last());
    }
    // Third cells and the selection frame span all lanes.
    BoardRect columnsRect(int c0, int c1) const;
    BoardRect offPlanRect() const { return laneRect(lanes - 1, 0, 2); }
};

// Lays the row's columns (by `columnShares`) and lanes into the track
// rectangle, with `gap` pixels between columns and between lanes.
TrackGeometry trackGeometry(const BoardRow& row, const BoardRect& track, double gap);
// The track height that gives every lane its minimum height.
double trackHeightFor(int lanes, double gap);

enum class BlockZone { Body, Grip, LeftEdge, RightEdge };

struct BlockHit
{
    int piece = -1; // index into the layout's pieces
    BlockZone zone = BlockZone::Body;
};

// The block under the point, and which part of it; grip and edges only
// while the board is editable.
std::optional<BlockHit> blockAt(const TrackGeometry& geometry, const BlockLayout& layout, double x, double y,
                                bool editable);

// ---- The whole day ----------------------------------------------------------

enum class DayDot { None, Closed, Awaiting, Planned }; // green, amber, teal

struct WeekStripDay
{
    DateKey date;
    std::string weekday; // "Mon"
    int dayOfMonth = 0;
    DayDot dot = DayDot::None;
    bool shown = false;   // the shown day: raised
    bool weekend = false; // pale day number
};

struct CarriedEntry
{
    std::string nodeId;
    std::string name;                     // "—" for a missing node
    std::vector<std::string> workerNames; // each once, in order of appearance
    DateKey sourceDate;
    std::string tooltip; // "Carried from {Fri 1 Aug} · {names}"
};

struct DayStripColumn
{
    std::string label; // "07:00–09:30 · Start → tea"
    std::string span;  // "07:00–09:30"
    std::string said;  // "Start → tea 07:00–09:30": the label as read aloud
    double share = 0;  // of the normal day's hours
};

struct BoardFooter
{
    int planned = 0;         // visible rows with any allocation on the day
    int count = 0;           // visible rows
    int closed = 0;          // visible rows closed out
    double hours = 0;        // planned hours of the visible rows, closed ones included
    std::string plannedText; // "{planned}/{count} rows planned · {hours} h"
    std::string closedText;  // "{closed}/{count} closed out"
    std::string hint;        // by day status
};

// Everything the board shows for a day, computed once per state or day change.
struct PlanningDay
{
    DateKey date;
    DateKey today;
    DayStatus status = DayStatus::Ahead;
    bool editable = true;    // the day is not closed
    std::string title;       // "Mon 4 Aug"
    std::string subtitle;    // "August 2025"
    std::string statusLabel; // "Planning ahead", …
    std::array<DayStripColumn, 3> header{};
    std::array<WeekStripDay, 7> week{};
    std::vector<BoardRow> rows; // active workers with a row on the day, in roster order
    std::vector<CarriedEntry> carried;
    BoardFooter footer;

    // The row of a worker, or -1 when the worker has no visible row.
    int rowOf(std::string_view workerId) const;
};

PlanningDay buildPlanningDay(const FarmState& state, std::string_view shownDate, const Clock& clock);

// The ids of the active workers with a row on the date (workersOnDay), in roster order.
std::vector<std::string> visibleWorkers(const FarmState& state, std::string_view date);
// The labelled thirds of the normal day, for the header strip.
std::array<DayStripColumn, 3> normalDayLabels(const NormalDay& day);
std::array<WeekStripDay, 7> weekStrip(const FarmState& state, std::string_view shownDate, const Clock& clock);
// The day before, skipping weekends backwards (a Monday gives the Friday).
DateKey carrySourceDay(std::string_view shownDate);
// The source day's "carry" allocations, grouped by node in order of first
// appearance; the tooltip names the source day's year when it is not today's.
std::vector<CarriedEntry> carriedForward(const FarmState& state, std::string_view shownDate,
                                         std::string_view today);
std::string boardHint(DayStatus status);

// ---- Row gestures that emit -----------------------------------------------

// Dropping a dragged worker on a row: before that row's worker (upper half)
// or before the next row's (lower half; the end after the last row).
// None when the worker would be placed before itself.
std::optional<EventDraft> reorderDraft(const PlanningDay& day, std::string_view draggedId, int targetRow,
                                       bool lowerHalf);
// "Closed ✓": reopens the row.
EventDraft reopenRowDraft(std::string_view date, std::string_view workerId);

} // namespace ht
