/*
 * Turns a day's lines, budget and bounds into the pixel layout of an actual and a planned bar, and
 * pointer positions back into parts of them. Both builders collect one weight per piece, let
 * shareWidths split the pixels, then walk from left to right placing pieces in that same order.
 * The actual bar also gets grab handles, and its scale comes from timelineHours. The two hit
 * functions read a finished geometry and compute no layout of their own, so a geometry must be
 * rebuilt when lines, budget or bar change.
 */
#include "planning/timeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace ht {

namespace {

// In hours. A remainder, shortened part or unplanned part at or below this gets no piece.
constexpr double tolerance = 0.01;

double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Widths in proportion to the weights over `width`, with at least
// minPieceWidth for the pieces flagged `hasMinimum`; what the minimums take
// comes off the others in proportion, as a flexible row would share it.
std::vector<double> shareWidths(const std::vector<double>& weights, const std::vector<bool>& hasMinimum,
                                double width)
{
    const std::size_t n = weights.size();
    std::vector<double> widths(n, 0);
    std::vector<bool> pinned(n, false);
    // Pinning one piece shrinks the share of the others, which may push another below the minimum,
    // so the split repeats until a round pins nothing. Each further round has pinned at least one
    // more piece, hence n + 1 rounds suffice. Weights 8 and 0.001 over 100 px: the second gets
    // about 0.01 px and is pinned at 3, then the first gets 97.
    for (std::size_t round = 0; round <= n; ++round) {
        double free = width;
        double weight = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (pinned[i])
                free -= minPieceWidth;
            else
                weight += weights[i];
        }
        // When the pinned pieces need more than the width, the others get zero instead of a
        // negative width.
        free = std::max(free, 0.0);
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (pinned[i]) {
                widths[i] = minPieceWidth;
                continue;
            }
            widths[i] = weight > 0 ? weights[i] / weight * free : 0;
            if (hasMinimum[i] && widths[i] < minPieceWidth) {
                pinned[i] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return widths;
}

std::vector<BoundMark> boundMarks(const std::vector<ThirdBound>& bounds, double total, const BoardRect& bar)
{
    std::vector<BoundMark> marks;
    // Written as a negation so that a NaN total also ends here, before the division below.
    if (!(total > 0))
        return marks;
    for (const ThirdBound& bound : bounds)
        if (bound.at < total - tolerance)
            marks.push_back({bar.x + bound.at / total * bar.w, bound});
    return marks;
}

TimelineHandle handleAt(TimelineHandleKind kind, int line, double x, const BoardRect& bar)
{
    // The zone is centred on x: a handle at 100 can be grabbed from 94.5 over 11 px.
    return {kind, line, x, {x - handleReach, bar.y, 2 * handleReach, bar.h}};
}

} // namespace

std::vector<ThirdBound> thirdBounds(const Thirds& thirds)
{
    std::vector<ThirdBound> bounds;
    double at = 0;
    // Two bounds for three thirds, since the last third ends with the day. The hours accumulate
    // even when a bound is dropped: thirds of 0 and 3 hours give no tea but lunch at 3.
    for (int i = 0; i < 2; ++i) {
        at += thirds[std::size_t(i)].hours;
        if (at > tolerance)
            bounds.push_back({at, i == 0 ? "tea" : "lunch", thirds[std::size_t(i)].end});
    }
    return bounds;
}

TimelineHours timelineHours(const std::vector<CloseOutLine>& lines, double budget, double normalBudget)
{
    TimelineHours h;
    for (const CloseOutLine& line : lines)
        h.total += finiteOr0(line.actual);
    // Clamped, so a budget above the normal one counts as no shortening.
    h.shortened = std::max(0.0, round2(normalBudget - budget));
    h.leftToPlace = std::max(0.0, round2(budget - h.total));
    // Budget 6 of a normal 8 with 5 h on lines gives shortened 2, leftToPlace 1 and span 8. Lines
    // that exceed the budget widen the span instead: 9 h on a full budget of 8 spans 9.
    h.span = std::max(budget, h.total) + h.shortened;
    return h;
}

double ActualBarGeometry::pixelsPerHour() const
{
    // Stays positive even for a zero span or a collapsed bar, so a drag can divide by it.
    return hours.span > 0 ? std::max(bar.w, 1.0) / hours.span : 1;
}

const TimelinePiece* ActualBarGeometry::segment(int line) const
{
    for (const TimelinePiece& piece : pieces)
        if (piece.kind == TimelinePieceKind::Segment && piece.line == line)
            return &piece;
    return nullptr;
}

const TimelineHandle* ActualBarGeometry::dayEnd() const
{
    for (const TimelineHandle& handle : handles)
        if (handle.kind == TimelineHandleKind::DayEnd)
            return &handle;
    return nullptr;
}

ActualBarGeometry actualBarGeometry(const std::vector<CloseOutLine>& lines, double budget,
                                    double normalBudget, const std::vector<ThirdBound>& bounds,
                                    const BoardRect& bar)
{
    ActualBarGeometry g;
    g.bar = bar;
    g.hours = timelineHours(lines, budget, normalBudget);
    const bool left = g.hours.leftToPlace > tolerance;
    const bool shortened = g.hours.shortened > tolerance;
    g.empty = lines.empty() && !left && !shortened;
    if (g.empty)
        return g;

    std::vector<double> weights;
    std::vector<bool> minimum;
    for (const CloseOutLine& line : lines) {
        // The floor gives a line without hours a positive weight; the minimum width then keeps it
        // visible. The piece itself still records the real hours.
        weights.push_back(std::max(finiteOr0(line.actual), 0.001));
        minimum.push_back(true);
    }
    // Weights go in as lines, remainder, shortened. The place calls below must keep that order,
    // because k walks the widths by position.
    if (left) {
        weights.push_back(g.hours.leftToPlace);
        minimum.push_back(false);
    }
    if (shortened) {
        weights.push_back(g.hours.shortened);
        minimum.push_back(false);
    }
    const std::vector<double> widths = shareWidths(weights, minimum, bar.w);

    double x = bar.x;
    std::size_t k = 0;
    // Leaves x at the right end of the piece just placed, which is where the handles after it go.
    const auto place = [&](TimelinePieceKind kind, int line, double hours) {
        g.pieces.push_back({kind, line, {x, bar.y, widths[k], bar.h}, hours});
        x += widths[k++];
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        place(TimelinePieceKind::Segment, int(i), finiteOr0(lines[i].actual));
        // Without a remainder the last line's right end belongs to the day-end handle, so it gets
        // no edge.
        if (i + 1 < lines.size() || left)
            g.handles.push_back(handleAt(TimelineHandleKind::Edge, int(i), x, bar));
    }
    if (left)
        place(TimelinePieceKind::Remainder, -1, g.hours.leftToPlace);
    // Placed before the shortened piece, so the handle sits where the remaining day ends.
    g.handles.push_back(handleAt(TimelineHandleKind::DayEnd, -1, x, bar));
    if (shortened)
        place(TimelinePieceKind::Shortened, -1, g.hours.shortened);
    g.marks = boundMarks(bounds, g.hours.span, bar);
    return g;
}

PlannedBarGeometry plannedBarGeometry(const std::vector<CloseOutLine>& lines, double budget,
                                      const std::vector<ThirdBound>& bounds, const BoardRect& bar)
{
    PlannedBarGeometry g;
    g.bar = bar;
    double planned = 0;
    std::vector<int> shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines that are not finite or not positive are skipped, so `planned` can be summed
        // unguarded below.
        if (finiteOr0(lines[i].planned) > 0) {
            shown.push_back(int(i));
            planned += lines[i].planned;
        }
    }
    g.total = std::max(budget, planned);
    const double unplanned = g.total - planned;
    std::vector<double> weights;
    std::vector<bool> minimum;
    for (int i : shown) {
        weights.push_back(lines[std::size_t(i)].planned);
        minimum.push_back(true);
    }
    if (unplanned > tolerance) {
        weights.push_back(unplanned);
        minimum.push_back(false);
    }
    // The empty case must be caught first: size() - 1 is unsigned and would wrap round. Three
    // pieces leave two gaps, 4 px.
    const double gaps = weights.empty() ? 0 : plannedGap * double(weights.size() - 1);
    const std::vector<double> widths = shareWidths(weights, minimum, std::max(0.0, bar.w - gaps));
    double x = bar.x;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        // The widths follow `shown`; one index beyond it is the unplanned piece.
        const bool isLine = k < shown.size();
        const TimelinePieceKind kind = isLine ? TimelinePieceKind::Segment : TimelinePieceKind::Unplanned;
        const int line = isLine ? shown[k] : -1;
        g.pieces.push_back({kind, line, {x, bar.y, widths[k], bar.h}, isLine ? weights[k] : unplanned});
        x += widths[k] + plannedGap;
    }
    g.marks = boundMarks(bounds, g.total, bar);
    return g;
}

TimelineHit actualBarHit(const ActualBarGeometry& g, double x, double y)
{
    const TimelineHandle* best = nullptr;
    for (const TimelineHandle& handle : g.handles) {
        if (!handle.zone.contains(x, y))
            continue;
        // On equal distance the later handle wins. The day end is added last, so it stays
        // reachable when the remainder before it has shrunk to nothing.
        if (!best || std::abs(handle.x - x) <= std::abs(best->x - x))
            best = &handle;
    }
    if (best)
        return best->kind == TimelineHandleKind::DayEnd ? TimelineHit{TimelinePart::DayEnd, -1}
                                                        : TimelineHit{TimelinePart::Edge, best->line};
    for (const TimelinePiece& piece : g.pieces) {
        if (!piece.rect.contains(x, y))
            continue;
        switch (piece.kind) {
        case TimelinePieceKind::Segment:
            return {TimelinePart::Segment, piece.line};
        case TimelinePieceKind::Remainder:
            return {TimelinePart::Remainder, -1};
        case TimelinePieceKind::Shortened:
            return {TimelinePart::Shortened, -1};
        case TimelinePieceKind::Unplanned:
            break;
        }
    }
    return {};
}

int plannedBarHit(const PlannedBarGeometry& g, double x, double y)
{
    // The result indexes g.pieces, not the draft's lines, and may be the unplanned piece. Points
    // in a gap give -1.
    for (std::size_t i = 0; i < g.pieces.size(); ++i)
        if (g.pieces[i].rect.contains(x, y))
            return int(i);
    return -1;
}

} // namespace ht
