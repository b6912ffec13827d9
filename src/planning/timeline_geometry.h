#pragma once

#include "calendar/working_day.h"
#include "planning/board_layout.h"
#include "planning/close_out_draft.h"

#include <optional>
#include <string>
#include <vector>

namespace ht {

// Where every piece, handle and bound mark of the day timeline's two bars
// lies, computed once per draft or size change; painting and hit-testing
// read the same struct.

struct ThirdBound
{
    double at = 0;     // working hours from the day's start
    std::string label; // "tea" or "lunch"
    std::string time;  // clock text
    bool operator==(const ThirdBound&) const = default;
};

// Tea after third 0 and lunch after third 1, dropping bounds at 0.01 h or less.
std::vector<ThirdBound> thirdBounds(const Thirds& thirds);

struct TimelineHours
{
    double total = 0;       // the lines' finite hours
    double shortened = 0;   // hours by which the day was cut short
    double leftToPlace = 0; // budget not yet on a line
    double span = 0;        // hours the whole actual bar stands for
};

TimelineHours timelineHours(const std::vector<CloseOutLine>& lines, double budget, double normalBudget);

enum class TimelinePieceKind { Segment, Remainder, Shortened, Unplanned };

struct TimelinePiece
{
    TimelinePieceKind kind = TimelinePieceKind::Segment;
    int line = -1; // Segment (and planned pieces): index into the draft's lines
    BoardRect rect;
    double hours = 0;
    bool operator==(const TimelinePiece&) const = default;
};

enum class TimelineHandleKind { Edge, DayEnd };

inline constexpr double handleReach = 5.5; // the grab zone: 11 px around the handle
inline constexpr double minPieceWidth = 3;
inline constexpr double plannedGap = 2;

struct TimelineHandle
{
    TimelineHandleKind kind = TimelineHandleKind::Edge;
    int line = -1; // Edge: the line to its left
    double x = 0;
    BoardRect zone;
    bool operator==(const TimelineHandle&) const = default;
};

struct BoundMark
{
    double x = 0;
    ThirdBound bound;
    bool operator==(const BoundMark&) const = default;
};

struct ActualBarGeometry
{
    BoardRect bar;
    TimelineHours hours;
    std::vector<TimelinePiece> pieces; // segments in line order, then remainder, then shortened
    std::vector<TimelineHandle> handles;
    std::vector<BoundMark> marks;
    bool empty = false; // "Nothing to place yet."
    // The drags' scale: the bar's width over the hours it stands for.
    double pixelsPerHour() const;
    // The segment of a line, or nullptr.
    const TimelinePiece* segment(int line) const;
    const TimelineHandle* dayEnd() const;
};

ActualBarGeometry actualBarGeometry(const std::vector<CloseOutLine>& lines, double budget,
                                    double normalBudget, const std::vector<ThirdBound>& bounds,
                                    const BoardRect& bar);

struct PlannedBarGeometry
{
    BoardRect bar;
    double total = 0;                  // max(budget, planned hours)
    std::vector<TimelinePiece> pieces; // lines with planned hours, then the unplanned piece
    std::vector<BoundMark> marks;
};

PlannedBarGeometry plannedBarGeometry(const std::vector<CloseOutLine>& lines, double budget,
                                      const std::vector<ThirdBound>& bounds, const BoardRect& bar);

enum class TimelinePart { None, Segment, Edge, DayEnd, Remainder, Shortened };

struct TimelineHit
{
    TimelinePart part = TimelinePart::None;
    int line = -1;
    bool operator==(const TimelineHit&) const = default;
};

// Handles lie above the segments; where two grab zones meet, the nearer wins.
TimelineHit actualBarHit(const ActualBarGeometry& geometry, double x, double y);
// The planned piece under the point, or -1.
int plannedBarHit(const PlannedBarGeometry& geometry, double x, double y);

} // namespace ht
