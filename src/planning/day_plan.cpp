/*
 * Turns one day of the farm state into the finished texts of a printed crew plan. buildDayPlan
 * sets the title and the third headings, then builds a board row for each visible worker and
 * passes it to planLine, which copies the row's figures and spreads its blocks over the thirds.
 * The state is only read, and the day's total is summed from the same rows that become lines.
 */
#include "planning/day_plan.h"

#include "areas/area_tree.h"
#include "calendar/number_style.h"
#include "calendar/working_day.h"
#include "planning/board_layout.h"

namespace ht {

namespace {

std::string areaPath(const FarmState& state, std::string_view nodeId)
{
    std::string path;
    for (const Node* node : ancestorsOf(state, nodeId)) {
        if (!path.empty())
            path += " – ";
        path += node->name;
    }
    return path;
}

std::string normalDayText(const NormalDay& day)
{
    return "Normal day " + day.start + "–" + day.end + " · tea " + day.teaStart + "–" + day.teaEnd +
           " · lunch " + day.lunchStart + "–" + day.lunchEnd + " · " + readableHours(normalDayHours(day)) +
           " h";
}

DayPlanLine planLine(const FarmState& state, std::string_view date, const BoardRow& row)
{
    DayPlanLine line;
    line.workerId = row.workerId;
    line.name = row.name;
    line.attendance = row.subLine;
    line.absent = row.absent;
    line.absentText = row.outMarkText;
    line.plannedHours = row.plannedHours;
    line.plannedText = readableHours(row.plannedHours) + " h";

    const Thirds normal = dayThirds(normalDayOn(state, date));
    for (int t = 0; t < 3; ++t) {
        DayPlanThird& third = line.thirds[t];
        third.hours = row.thirds[t].hours;
        // Zero hours is tested first, so an "off" third never gets an end time. The other note
        // compares ends only: a different start leaves it empty, while an end later than normal
        // also reads "until".
        if (third.hours <= 0)
            third.note = "off";
        else if (row.thirds[t].end != normal[t].end)
            third.note = "until " + row.thirds[t].end;
    }
    // An absent worker's line leaves here with hours and notes already filled in, but without
    // tasks.
    if (row.absent)
        return line;
    // Lane order puts the longer block first, as the board draws it.
    for (const BlockPiece& piece : row.layout.pieces) {
        const Node* node = state.nodes.find(piece.nodeId);
        const DayPlanTask task{piece.nodeId, node ? node->name : "—", areaPath(state, piece.nodeId)};
        // A block covering several thirds is listed in each: start 0 and last 1 put the same task
        // under thirds 0 and 1.
        for (int t = piece.start; t <= piece.last(); ++t)
            line.thirds[t].tasks.push_back(task);
    }
    return line;
}

} // namespace

DayPlan buildDayPlan(const FarmState& state, std::string_view date)
{
    DayPlan plan;
    plan.date = std::string(date);
    plan.title = "Day plan · " + shortDateLabel(date) + " " + std::string(date.substr(0, 4));
    const NormalDay& normalDay = normalDayOn(state, date);
    plan.normalDayText = normalDayText(normalDay);
    const auto heads = normalDayLabels(normalDay);
    for (int t = 0; t < 3; ++t)
        plan.thirdHeads[t] = heads[t].label;

    double hours = 0;
    int index = 0;
    for (const std::string& workerId : visibleWorkers(state, date)) {
        // Copied because buildBoardRow takes over the vector, while the pointers refer to
        // allocations it must not move from.
        std::vector<Allocation> allocations;
        for (const Allocation* a : allocationsOnDate(state, date, workerId))
            allocations.push_back(*a);
        // Not editable and "today" is the day itself: the plan needs no buttons.
        const BoardRow row =
            buildBoardRow(state, date, workerId, index++, std::move(allocations), false, date);
        plan.lines.push_back(planLine(state, date, row));
        // Adds the unformatted hours, so the rows' display texts do not affect the total.
        hours += row.plannedHours;
    }
    const std::size_t count = plan.lines.size();
    plan.totalText = std::to_string(count) + (count == 1 ? " worker · " : " workers · ") +
                     readableHours(hours) + " h planned";
    return plan;
}

std::string dayPlanFileName(std::string_view date)
{
    return "harrowtally-plan-" + std::string(date) + ".pdf";
}

} // namespace ht
