/*
 * Builds the plain data the planning board is drawn from, and answers which third or block lies
 * under a pointer. buildPlanningDay groups the day's allocations by worker and has buildBoardRow
 * make a row for each visible one; layoutBlocks cuts a row's allocations into pieces and stacks
 * them in lanes. Pixels come in later: trackGeometry turns a row's column shares and lane count
 * into rectangles, and blockAt tests a point against them. The farm's state is read and not
 * changed; reorderDraft and reopenRowDraft hand back event drafts instead.
 */
#include "planning/board_layout.h"

#include "areas/area_tree.h"
#include "calendar/number_style.h"
#include "planning/attendance.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace ht {

namespace {

// Thirds as the board can draw them: within 0–2, each once, ascending. An
// imported log may hold anything here, and a third outside 0–2 has no column.
std::vector<int> drawableThirds(const std::vector<int>& thirds)
{
    std::vector<int> out;
    for (int t : thirds)
        if (t >= 0 && t <= 2)
            out.push_back(t);
    std::sort(out.begin(), out.end());
    // unique drops equal neighbours only, so the sort has to come first: {2, 0, 5, 2} is filtered
    // to {2, 0, 2}, sorted to {0, 2, 2} and ends as {0, 2}.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

double hoursOfThirds(const Thirds& thirds, int from, int to)
{
    double hours = 0;
    for (int t = std::max(from, 0); t <= std::min(to, 2); ++t)
        hours += thirds[t].hours;
    return hours;
}

const Allocation* findIn(const std::vector<Allocation>& allocations, std::string_view id)
{
    for (const auto& a : allocations)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace

int thirdAtX(const std::array<double, 3>& thirdHours, double x, double trackLeft, double trackWidth)
{
    double total = thirdHours[0] + thirdHours[1] + thirdHours[2];
    // With no hours at all this avoids dividing by zero. The edges then stay at 0, so a pointer at
    // the track's left end gets third 0 and one further right gets third 2.
    if (total == 0)
        total = 1;
    const double width = std::max(trackWidth, 0.0);
    const double at = std::clamp(x - trackLeft, 0.0, width);
    // The summed edges may fall a rounding error short of the true ones; a
    // pointer on the far edge must not slip into a trailing third of 0 hours.
    const double slack = width * 1e-9;
    double edge = 0;
    for (int i = 0; i < 3; ++i) {
        edge += thirdHours[i] / total * width;
        // An edge belongs to the third on its left. With hours 2.5, 3.5 and 3 on a track 900 wide
        // the edges lie at 250, 600 and 900: a pointer at 250 is in third 0, one at 251 in third
        // 1.
        if (edge + slack >= at)
            return i;
    }
    return 2;
}

int thirdAtX(const Thirds& thirds, double x, double trackLeft, double trackWidth)
{
    return thirdAtX({thirds[0].hours, thirds[1].hours, thirds[2].hours}, x, trackLeft, trackWidth);
}

BlockLayout layoutBlocks(const std::vector<Allocation>& allocations)
{
    BlockLayout layout;
    for (const auto& allocation : allocations) {
        const std::vector<int> thirds = drawableThirds(allocation.thirds);
        for (std::size_t i = 0; i < thirds.size();) {
            std::size_t j = i + 1;
            // Takes in the run of neighbouring thirds, which becomes one piece: {0, 1} gives a
            // single piece of span 2, while {0, 2} gives two pieces of span 1 that share the
            // allocation's id.
            while (j < thirds.size() && thirds[j] == thirds[j - 1] + 1)
                ++j;
            layout.pieces.push_back(
                {allocation.id, allocation.nodeId, thirds[i], static_cast<int>(j - i), 0});
            i = j;
        }
    }
    // Left to right, the longer piece first, so that long pieces settle in the upper lanes. Being
    // stable, the sort keeps equal pieces in allocation order, and lanes do not swap between two
    // builds of the same row.
    std::stable_sort(layout.pieces.begin(), layout.pieces.end(),
                     [](const BlockPiece& a, const BlockPiece& b) {
                         if (a.start != b.start)
                             return a.start < b.start;
                         return a.span > b.span;
                     });
    // The lanes point into layout.pieces, so this must stay after the last push and the sort,
    // which would move the pieces.
    std::vector<std::vector<const BlockPiece*>> lanes;
    for (auto& piece : layout.pieces) {
        // Takes the first lane with room. Pieces on thirds 0–2, 0 and 1–2 come in that order: the
        // first gets lane 0, the second overlaps it and opens lane 1, and the third fits beside
        // the second in lane 1, which makes two lanes.
        std::size_t lane = 0;
        for (; lane < lanes.size(); ++lane) {
            const bool free =
                std::none_of(lanes[lane].begin(), lanes[lane].end(), [&](const BlockPiece* other) {
                    return piece.overlaps(other->start, other->last());
                });
            if (free)
                break;
        }
        if (lane == lanes.size())
            lanes.emplace_back();
        lanes[lane].push_back(&piece);
        piece.lane = static_cast<int>(lane);
    }
    layout.laneCount = static_cast<int>(lanes.size());
    return layout;
}

// Each part leans on those before it: the mark decides absence and the figures, the budget's
// thirds give blocks and empty cells their hours, and the blocks with the off-plan entries settle
// the number of lanes. A worker the state does not know still gets a row, named with a dash.
BoardRow buildBoardRow(const FarmState& state, std::string_view date, std::string_view workerId, int index,
                       std::vector<Allocation> allocations, bool editable, std::string_view today)
{
    BoardRow row;
    row.index = index;
    row.workerId = std::string(workerId);
    row.rowKey = rowKey(date, workerId);
    row.allocations = std::move(allocations);

    const Worker* worker = state.workers.find(workerId);
    row.name = worker ? worker->name : "—";
    if (const AttendanceMark* mark = state.attendance.find(row.rowKey))
        row.mark = *mark;
    row.absent = row.mark && isFullDayAbsence(*row.mark);
    if (row.absent)
        row.outMarkText = outMarkText(*row.mark);
    row.closed = state.closedRows.contains(row.rowKey);

    const DayBudget budget = budgetOn(state, worker, date);
    row.thirds = budget.thirds();
    row.figures = budget.figures(row.mark ? &*row.mark : nullptr);
    if (row.mark) {
        row.subLine = attendanceLabel(*row.mark);
    } else {
        row.subLine = readableHours(budget.figures(nullptr).budget) + " h day";
        if (budget.dayHours)
            row.subLine += " · short day";
    }

    // A third covered by two blocks counts once.
    std::array<bool, 3> planned{};
    for (const auto& a : row.allocations) {
        for (int t : drawableThirds(a.thirds))
            planned[t] = true;
        // Recorded hours count for allocations without thirds too, so work done off the plan is
        // part of a closed row's total.
        row.actualHours += a.actual.value_or(0);
    }
    for (int t = 0; t < 3; ++t)
        if (planned[t])
            row.plannedHours += row.thirds[t].hours;
    row.totalText = readableHours(row.closed ? row.actualHours : row.plannedHours) + " h";
    // The tolerance absorbs rounding in summed fractions: 8.004 h against a budget of 8 passes,
    // 8.5 h does not. Open rows are not flagged, as their hours are still to be recorded.
    row.totalOffBudget = row.closed && std::abs(row.actualHours - row.figures.budget) > 0.01;
    // The dates are compared as text, which relies on keys that sort in calendar order. An open
    // row after today keeps the default button.
    if (row.closed)
        row.button = RowButton::Closed;
    else if (date <= today)
        row.button = RowButton::CloseOut;

    row.layout = layoutBlocks(row.allocations);
    std::array<bool, 3> covered{};
    for (const auto& piece : row.layout.pieces) {
        for (int t = piece.start; t <= piece.last(); ++t)
            covered[t] = true;
        const Allocation* allocation = findIn(row.allocations, piece.allocId);
        const Node* node = state.nodes.find(piece.nodeId);
        BlockView block;
        block.piece = piece;
        block.name = node ? node->name : "—";
        // Actual hours belong to the allocation and not to a third, so an allocation split into
        // two pieces shows the same full figure on both.
        if (row.closed && allocation && allocation->actual)
            block.hoursText = readableHours(*allocation->actual) + " h actual";
        else
            block.hoursText = readableHours(hoursOfThirds(row.thirds, piece.start, piece.last())) + " h";
        block.tooltip = pathLabel(state, piece.nodeId);
        const std::string colour = areaColour(state, piece.nodeId);
        block.colour = row.closed ? colour : tint(colour);
        block.solid = row.closed;
        block.complete = allocation && allocation->disposition == "complete";
        row.blocks.push_back(std::move(block));
    }
    for (int t = 0; t < 3; ++t) {
        if (covered[t])
            continue;
        ThirdCell cell;
        cell.third = t;
        cell.hours = row.thirds[t].hours;
        // A third without hours is marked off and gets no button text, even on an editable day.
        cell.off = cell.hours <= 0;
        if (!cell.off && editable)
            cell.buttonText = "+ " + readableHours(cell.hours) + " h";
        row.emptyCells.push_back(std::move(cell));
    }

    for (const auto& a : row.allocations) {
        // Keeps what has recorded hours but no place on the track, such as an allocation that gave
        // up its thirds when it was re-planned.
        if (!a.thirds.empty() || !a.actual || *a.actual <= 0)
            continue;
        const Node* node = state.nodes.find(a.nodeId);
        row.offPlan.push_back(
            {a.id, (node ? node->name : std::string("—")) + " · " + readableHours(*a.actual) + " h"});
    }
    // An empty row still needs one lane to have a height. The off-plan entries share one extra
    // lane however many there are: two lanes of blocks and three entries make 3.
    row.trackLanes = std::max(1, row.layout.laneCount) + (row.offPlan.empty() ? 0 : 1);

    double weight = 0;
    // The floor of 0.35 keeps a short or empty third wide enough to see. Hours of 2.5, 3 and 0
    // weigh 5.85 together, giving shares of about 0.43, 0.51 and 0.06; the same floor in both
    // loops makes the shares add up to 1.
    for (int t = 0; t < 3; ++t)
        weight += std::max(row.thirds[t].hours, 0.35);
    for (int t = 0; t < 3; ++t)
        row.columnShares[t] = std::max(row.thirds[t].hours, 0.35) / weight;
    return row;
}

BoardRect TrackGeometry::laneRect(int lane, int c0, int c1) const
{
    c0 = std::clamp(c0, 0, 2);
    // Clamped from c0 upwards, so a reversed range shrinks to one column instead of giving a
    // negative width. The width runs to the right side of c1 and so takes in the gaps between the
    // columns.
    c1 = std::clamp(c1, c0, 2);
    const double x = columns[c0].x;
    return {x, track.y + lane * (laneHeight + gap), columns[c1].right() - x, laneHeight};
}

BoardRect TrackGeometry::columnsRect(int c0, int c1) const
{
    c0 = std::clamp(c0, 0, 2);
    c1 = std::clamp(c1, c0, 2);
    const double x = columns[c0].x;
    return {x, track.y, columns[c1].right() - x, track.h};
}

TrackGeometry trackGeometry(const BoardRow& row, const BoardRect& track, double gap)
{
    TrackGeometry g;
    g.track = track;
    g.gap = gap;
    g.lanes = std::max(1, row.trackLanes);
    // The two gaps between the three columns come off before the shares are applied: a track 620
    // wide with gaps of 10 leaves 600 to divide. A track narrower than its gaps gets columns of
    // width 0.
    const double available = std::max(0.0, track.w - 2 * gap);
    double x = track.x;
    for (int t = 0; t < 3; ++t) {
        const double w = available * row.columnShares[t];
        g.columns[t] = {x, track.y, w, track.h};
        x += w + gap;
    }
    // Two lanes in a track 64 high with a gap of 4 get (64 − 4) / 2 = 30 each, and laneRect then
    // puts lane 1 at 34 below the top.
    g.laneHeight = std::max(0.0, (track.h - (g.lanes - 1) * gap) / g.lanes);
    return g;
}

double trackHeightFor(int lanes, double gap)
{
    lanes = std::max(1, lanes);
    // The reverse of the lane height in trackGeometry: a track of this height gives its lanes
    // minLaneHeight each.
    return lanes * minLaneHeight + (lanes - 1) * gap;
}

std::optional<BlockHit> blockAt(const TrackGeometry& geometry, const BlockLayout& layout, double x, double y,
                                bool editable)
{
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const BoardRect r = geometry.pieceRect(layout.pieces[i]);
        if (!r.contains(x, y))
            continue;
        BlockHit hit{static_cast<int>(i), BlockZone::Body};
        if (editable) {
            // The order decides where zones overlap: the left edge wins over the right on a very
            // narrow block, and both win over the grip, which is left with the part of
            // blockGripWidth beyond the left edge.
            if (x < r.x + blockEdgeWidth)
                hit.zone = BlockZone::LeftEdge;
            else if (x >= r.right() - blockEdgeWidth)
                hit.zone = BlockZone::RightEdge;
            else if (x < r.x + blockGripWidth)
                hit.zone = BlockZone::Grip;
        }
        return hit;
    }
    return std::nullopt;
}

std::vector<std::string> visibleWorkers(const FarmState& state, std::string_view date)
{
    std::vector<std::string> ids;
    for (const Worker* worker : workersOnDay(state, date))
        ids.push_back(worker->id);
    return ids;
}

std::array<DayStripColumn, 3> normalDayLabels(const NormalDay& day)
{
    const Thirds thirds = dayThirds(day);
    const double total = thirds[0].hours + thirds[1].hours + thirds[2].hours;
    std::array<DayStripColumn, 3> columns;
    for (int t = 0; t < 3; ++t) {
        columns[t].span = thirds[t].start + "–" + thirds[t].end;
        columns[t].label = columns[t].span + " · " + thirds[t].label;
        columns[t].said = thirds[t].label + " " + columns[t].span;
        // A day without hours falls back to three equal columns, which also avoids dividing by
        // zero.
        columns[t].share = total > 0 ? thirds[t].hours / total : 1.0 / 3;
    }
    return columns;
}

std::array<WeekStripDay, 7> weekStrip(const FarmState& state, std::string_view shownDate, const Clock& clock)
{
    const DateKey monday = weekStart(shownDate);
    std::array<WeekStripDay, 7> week;
    for (int i = 0; i < 7; ++i) {
        WeekStripDay& day = week[i];
        day.date = addDays(monday, i);
        day.weekday = weekdayShort(day.date);
        day.dayOfMonth = dayOfMonth(day.date);
        day.shown = day.date == shownDate;
        day.weekend = isWeekend(day.date);
        const DayStatus status = dayStatus(state, day.date, clock);
        // Closed and awaiting take precedence over planned; a day that is neither and has no
        // allocations keeps the default dot.
        if (status == DayStatus::Closed)
            day.dot = DayDot::Closed;
        else if (status == DayStatus::Awaiting)
            day.dot = DayDot::Awaiting;
        else if (!state.allocations.onDate(day.date).empty()) // the day's list, not the farm's history
            day.dot = DayDot::Planned;
    }
    return week;
}

DateKey carrySourceDay(std::string_view shownDate)
{
    DateKey day = addDays(shownDate, -1);
    // Starts from the day before and steps back over the weekend: with Saturday and Sunday as
    // weekend, a Monday, a Sunday and a Saturday all take from Friday, a Tuesday from Monday.
    while (isWeekend(day))
        day = addDays(day, -1);
    return day;
}

std::vector<CarriedEntry> carriedForward(const FarmState& state, std::string_view shownDate,
                                         std::string_view today)
{
    const DateKey source = carrySourceDay(shownDate);
    std::vector<CarriedEntry> entries;
    for (const Allocation* a : allocationsOnDate(state, source)) {
        if (a->disposition != "carry")
            continue;
        // One entry per node, in the order the nodes first turn up, however many workers carried
        // it over.
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const CarriedEntry& e) { return e.nodeId == a->nodeId; });
        if (entry == entries.end()) {
            CarriedEntry fresh;
            fresh.nodeId = a->nodeId;
            const Node* node = state.nodes.find(a->nodeId);
            fresh.name = node ? node->name : "—";
            fresh.sourceDate = source;
            entries.push_back(std::move(fresh));
            // push_back may move the entries, so the iterator has to be taken anew before it is
            // used below.
            entry = entries.end() - 1;
        }
        const Worker* worker = state.workers.find(a->workerId);
        // The entry itself stays when its worker is unknown; it merely gains no name.
        if (!worker)
            continue;
        auto& names = entry->workerNames;
        if (std::find(names.begin(), names.end(), worker->name) == names.end())
            names.push_back(worker->name);
    }
    for (auto& entry : entries) {
        entry.tooltip = "Carried from " + shortDateLabel(source, today) + " · ";
        for (std::size_t i = 0; i < entry.workerNames.size(); ++i)
            entry.tooltip += (i ? ", " : "") + entry.workerNames[i];
    }
    return entries;
}

std::string boardHint(DayStatus status)
{
    switch (status) {
    case DayStatus::Closed:
        return "Day closed — reopen a row to correct it";
    case DayStatus::Awaiting:
        return "Close out each row to close the day";
    default:
        return "Plan by dragging tasks onto the thirds";
    }
}

int PlanningDay::rowOf(std::string_view workerId) const
{
    // Returns the stored index, which equals the position in rows because buildPlanningDay numbers
    // each row by the size of the list before adding it.
    for (const auto& row : rows)
        if (row.workerId == workerId)
            return row.index;
    return -1;
}

PlanningDay buildPlanningDay(const FarmState& state, std::string_view shownDate, const Clock& clock)
{
    PlanningDay day;
    day.date = std::string(shownDate);
    day.today = todayKey(clock);
    day.status = dayStatus(state, shownDate, clock);
    day.editable = day.status != DayStatus::Closed;
    day.title = shortDateLabel(shownDate);
    day.subtitle = monthName(shownDate) + " " + std::string(shownDate.substr(0, 4));
    day.statusLabel = std::string(dayStatusLabel(day.status));
    day.header = normalDayLabels(normalDayOn(state, shownDate));
    day.week = weekStrip(state, shownDate, clock);
    day.carried = carriedForward(state, shownDate, day.today);

    // Grouped once, so that the day's allocations are not searched again for each row.
    // visibleWorkers decides which rows there are and in what order; this map just supplies their
    // allocations.
    std::unordered_map<std::string, std::vector<Allocation>> byWorker;
    for (const Allocation* a : allocationsOnDate(state, shownDate))
        byWorker[a->workerId].push_back(*a);

    BoardFooter& footer = day.footer;
    for (const auto& id : visibleWorkers(state, shownDate)) {
        auto found = byWorker.find(id);
        std::vector<Allocation> allocations =
            found == byWorker.end() ? std::vector<Allocation>{} : std::move(found->second);
        BoardRow row = buildBoardRow(state, shownDate, id, static_cast<int>(day.rows.size()),
                                     std::move(allocations), day.editable, day.today);
        // A row counts as planned once it has an allocation, even one without thirds, while the
        // hours added below come from covered thirds alone.
        footer.planned += row.allocations.empty() ? 0 : 1;
        footer.closed += row.closed ? 1 : 0;
        footer.hours += row.plannedHours;
        day.rows.push_back(std::move(row));
    }
    footer.count = static_cast<int>(day.rows.size());
    footer.plannedText = std::to_string(footer.planned) + "/" + std::to_string(footer.count) +
                         " rows planned · " + readableHours(footer.hours) + " h";
    footer.closedText = std::to_string(footer.closed) + "/" + std::to_string(footer.count) + " closed out";
    footer.hint = boardHint(day.status);
    return day;
}

std::optional<EventDraft> reorderDraft(const PlanningDay& day, std::string_view draggedId, int targetRow,
                                       bool lowerHalf)
{
    const int count = static_cast<int>(day.rows.size());
    if (targetRow < 0 || targetRow >= count)
        return std::nullopt;
    // The drop is expressed as the worker to stand before, with null for the end of the list. With
    // rows A, B, C, dropping A on the lower half of B gives C, and on the lower half of C gives
    // null.
    Json before = nullptr;
    if (!lowerHalf)
        before = day.rows[targetRow].workerId;
    else if (targetRow + 1 < count)
        before = day.rows[targetRow + 1].workerId;
    // Standing before oneself changes nothing, so no event is made: with rows A, B, C this is B
    // dropped on the lower half of A or on its own upper half.
    if (before.is_string() && before.get<std::string>() == draggedId)
        return std::nullopt;
    return EventDraft("worker.moved", std::string(draggedId), Json{{"beforeId", before}});
}

EventDraft reopenRowDraft(std::string_view date, std::string_view workerId)
{
    // The row key names day and worker together, so the draft is given nothing more.
    return EventDraft("day.row_reopened", rowKey(date, workerId));
}

} // namespace ht
