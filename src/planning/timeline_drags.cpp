/*
 * Turns pointer movement on the close-out timeline into edits of the draft. Each drag starts by
 * copying the hours it needs, and its moves work from that copy. Edge and day-end moves are
 * measured from the press, so repeated moves do not add up and going back undoes the shift. A
 * reorder instead updates its own state at each swap, so the same ReorderDrag must be passed to
 * the next move.
 */
#include "planning/timeline_drags.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ht {

namespace {

constexpr double tolerance = 0.01;

double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0;
}

bool validIndex(const CloseOutDraft& draft, int index)
{
    return index >= 0 && index < int(draft.lines.size());
}

} // namespace

EdgeDrag startEdgeDrag(const CloseOutDraft& draft, int line, double pressX, double barWidth,
                       const TimelineHours& hours)
{
    EdgeDrag drag;
    drag.line = line;
    drag.pressX = pressX;
    drag.width = barWidth > 0 ? barWidth : 1;
    drag.span = hours.span;
    if (validIndex(draft, line))
        drag.a = finiteOr0(draft.lines[std::size_t(line)].actual);
    if (validIndex(draft, line + 1))
        drag.b = finiteOr0(draft.lines[std::size_t(line + 1)].actual);
    // Moving right takes hours from the next line or, after the last one, from those still to
    // place.
    drag.upper = drag.b ? *drag.b : hours.leftToPlace;
    return drag;
}

void moveEdgeDrag(const EdgeDrag& drag, double x, CloseOutDraft& draft)
{
    double travel = snapQuarter((x - drag.pressX) / drag.width * drag.span);
    // The limits stop either line at 0. With 3 h and 2 h, 60 px on a 400 px bar spanning 8 h is
    // 1.2 h, snapped to 1.25, giving 4.25 and 0.75. The inner max keeps the upper bound from
    // falling under the lower, which std::clamp requires.
    travel = std::clamp(travel, -drag.a, std::max(-drag.a, drag.upper));
    setLinePair(draft, drag.line, round2(drag.a + travel),
                drag.b ? std::optional(round2(*drag.b - travel)) : std::nullopt);
}

std::optional<ReorderDrag> startReorderDrag(const CloseOutDraft& draft, int line, double pressX,
                                            double pixelsPerHour)
{
    if (draft.lines.size() < 2 || !validIndex(draft, line))
        return std::nullopt;
    ReorderDrag drag;
    drag.index = line;
    drag.reference = pressX;
    drag.pixelsPerHour = pixelsPerHour;
    for (const CloseOutLine& l : draft.lines)
        drag.widths.push_back(std::max(finiteOr0(l.actual), 0.001));
    return drag;
}

bool moveReorderDrag(ReorderDrag& drag, double x, CloseOutDraft& draft)
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    const double d = x - drag.reference;
    const int c = drag.index;
    const int last = int(drag.widths.size()) - 1;
    // A swap needs more than half the neighbour's width: past 40 px for 2 h at 40 px per hour. The
    // infinite width at either end rules out a swap there.
    const double right = c < last ? drag.widths[std::size_t(c + 1)] * drag.pixelsPerHour : infinite;
    const double left = c > 0 ? drag.widths[std::size_t(c - 1)] * drag.pixelsPerHour : infinite;
    int to = c;
    if (d > right / 2)
        to = c + 1;
    else if (d < -left / 2)
        to = c - 1;
    if (to == c) {
        drag.offset = d;
        return false;
    }
    // The two lines are adjacent, so swapping their widths keeps the list in step with
    // draft.lines.
    moveLine(draft, c, to);
    std::swap(drag.widths[std::size_t(c)], drag.widths[std::size_t(to)]);
    drag.index = to;
    drag.reference = x;
    drag.offset = 0;
    return true;
}

DayEdgeDrag startDayEdgeDrag(const CloseOutDraft& draft, const CloseOutFigures& figures, double pressX,
                             double pixelsPerHour)
{
    DayEdgeDrag drag;
    drag.pressX = pressX;
    drag.pixelsPerHour = pixelsPerHour > 0 ? pixelsPerHour : 1;
    if (!draft.lines.empty()) {
        drag.lastLine = int(draft.lines.size()) - 1;
        drag.lastHours = finiteOr0(draft.lines.back().actual);
    }
    drag.remainder = figures.remainder;
    drag.budget = figures.figures.budget;
    drag.onSite = figures.figures.onSite;
    drag.normalBudget = figures.normal.budget;
    drag.normalOnSite = figures.normal.onSite;
    drag.markAtPress = draft.mark;
    return drag;
}

void moveDayEdgeDrag(const DayEdgeDrag& drag, double x, CloseOutDraft& draft)
{
    double s = snapQuarter((drag.pressX - x) / drag.pixelsPerHour);
    // Besides the rule's limits, the day is never shortened past its start:
    // from an absence (0 on site) a drag to the left changes nothing, and no
    // drag makes a partial day with a time on site below 0.
    const double most = std::min(drag.remainder + drag.lastHours, std::max(0.0, drag.onSite));
    // Negative s lengthens the day, at most up to the normal budget: 5 h against a normal 8 allows
    // -3.
    const double least = std::min(0.0, drag.budget - drag.normalBudget);
    s = std::clamp(s, least, std::max(least, most));
    // The remainder is used up before the last line: with 1 h remainder and 3 h on the line,
    // shortening by 1.5 leaves 2.5.
    if (drag.lastLine && validIndex(draft, *drag.lastLine))
        draft.lines[std::size_t(*drag.lastLine)].actual =
            round2(drag.lastHours - std::max(0.0, s - drag.remainder));
    const double onSite = drag.onSite - s;
    // Back at the press position, the mark's kind and hours return whatever earlier moves set. A
    // day back at its normal length has no kind, and a shorter one is partial.
    if (std::abs(s) < tolerance) {
        draft.mark.kind = drag.markAtPress.kind;
        draft.mark.hours = drag.markAtPress.hours;
    } else if (onSite >= drag.normalOnSite - tolerance) {
        draft.mark.kind.reset();
        draft.mark.hours = drag.markAtPress.hours;
    } else {
        draft.mark.kind = "partial";
        draft.mark.hours = round2(onSite);
    }
}

} // namespace ht
