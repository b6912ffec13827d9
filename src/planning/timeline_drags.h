#pragma once

#include "planning/close_out_draft.h"
#include "planning/timeline_geometry.h"

#include <optional>
#include <vector>

namespace ht {

// The day timeline's drags: each is taken at the press and turns later
// pointer positions into edits of the draft.

// Moving hours across the edge after line `line`, measured from the press.
struct EdgeDrag
{
    int line = 0;
    double pressX = 0;
    double width = 1; // of the actual bar, pixels
    double span = 0;
    double a = 0;            // hours of the line at the press
    std::optional<double> b; // of its right neighbour; none for the last line
    double upper = 0;        // b, or what was left to place
};

EdgeDrag startEdgeDrag(const CloseOutDraft& draft, int line, double pressX, double barWidth,
                       const TimelineHours& hours);
void moveEdgeDrag(const EdgeDrag& drag, double x, CloseOutDraft& draft);

// Reordering a segment by half-neighbour travel, measured from the press or
// the last swap.
struct ReorderDrag
{
    int index = 0;
    double reference = 0;
    double offset = 0; // pixels the segment is drawn shifted by
    double pixelsPerHour = 1;
    std::vector<double> widths; // working widths in hours, max(hours, 0.001)
};

// None with fewer than two lines: a lone segment cannot be reordered.
std::optional<ReorderDrag> startReorderDrag(const CloseOutDraft& draft, int line, double pressX,
                                            double pixelsPerHour);
// At most one swap per move; true when the order changed.
bool moveReorderDrag(ReorderDrag& drag, double x, CloseOutDraft& draft);

// Shortening or restoring the day by the day-end handle.
struct DayEdgeDrag
{
    double pressX = 0;
    double pixelsPerHour = 1;
    std::optional<int> lastLine;
    double lastHours = 0; // h
    double remainder = 0; // r
    double budget = 0;
    double onSite = 0;
    double normalBudget = 0;
    double normalOnSite = 0;
    DraftMark markAtPress;
};

DayEdgeDrag startDayEdgeDrag(const CloseOutDraft& draft, const CloseOutFigures& figures, double pressX,
                             double pixelsPerHour);
void moveDayEdgeDrag(const DayEdgeDrag& drag, double x, CloseOutDraft& draft);

} // namespace ht
