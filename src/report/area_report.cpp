/*
 * Works out the figures of the area report from a farm state, without changing it. areaReport ties
 * the steps together: it turns the anchor into a date range, resolves the selection to an area,
 * then collects the area rollup and the lines per worker over that range. Without an area it stops
 * early, with only the range filled in.
 */
#include "report/area_report.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ht {

PeriodRange reportPeriod(ReportPeriod period, std::string_view anchor, std::string_view today)
{
    PeriodRange range;
    if (period == ReportPeriod::Week) {
        range.from = weekStart(anchor);
        range.to = addDays(range.from, 6);
        range.label = dateRangeLabel(range.from, range.to, today);
        return range;
    }
    range.from = shiftMonth(anchor, 0);
    // The last day is the first of the next month less one day, which handles months of any
    // length: for 10 February 2026 it is 1 March less a day, 28 February.
    range.to = addDays(shiftMonth(anchor, 1), -1);
    range.label = monthName(anchor) + " " + std::string(anchor.substr(0, 4));
    return range;
}

DateKey stepPeriod(ReportPeriod period, std::string_view anchor, int steps)
{
    if (period == ReportPeriod::Week)
        return addDays(anchor, 7 * steps);
    return shiftMonth(anchor, steps);
}

std::vector<ReportWorkerLine> reportWorkerLines(const FarmState& state, std::string_view areaId,
                                                std::string_view from, std::string_view to)
{
    const auto subtree = descendantSet(state, areaId);
    std::vector<ReportWorkerLine> lines; // in the order the workers were first met
    // Runs parallel to lines, one set of dates per worker, with lineOf giving the shared index.
    std::vector<std::unordered_set<std::string_view>> dates;
    std::unordered_map<std::string_view, std::size_t> lineOf;
    for (const Allocation* allocation : allocationsInRange(state, from, to)) {
        // This test must stay ahead of the sum, which dereferences actual.
        if (!countsActual(*allocation) || !subtree.contains(allocation->nodeId))
            continue;
        const auto [it, fresh] = lineOf.try_emplace(allocation->workerId, lines.size());
        if (fresh) {
            lines.push_back({allocation->workerId, 0, 0});
            dates.emplace_back();
        }
        lines[it->second].hours += *allocation->actual;
        // A set, so that several allocations on one date count as one day: 3 h and 2 h on the same
        // date give 5 hours and 1 day.
        dates[it->second].insert(allocation->date);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].days = int(dates[i].size());
    // Done only after the days are filled in, because erasing a line earlier would shift the
    // indexes it shares with dates.
    std::erase_if(lines,
                  [&](const ReportWorkerLine& line) { return !state.workers.contains(line.workerId); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ReportWorkerLine& a, const ReportWorkerLine& b) { return a.hours > b.hours; });
    return lines;
}

std::optional<std::string> reportArea(const FarmState& state, const std::optional<std::string>& selection)
{
    if (!selection)
        return std::nullopt;
    const Node* node = state.nodes.find(*selection);
    if (!node)
        return std::nullopt;
    if (node->kind == "area")
        return node->id;
    // Any other kind of node reports on its parent, which may be empty.
    return node->parentId;
}

AreaReport areaReport(const FarmState& state, const std::optional<std::string>& selection,
                      ReportPeriod period, std::string_view anchor, std::string_view today)
{
    AreaReport report;
    report.range = reportPeriod(period, anchor, today);
    report.areaId = reportArea(state, selection);
    if (!report.areaId)
        return report;
    report.rollup = areaRollup(state, *report.areaId, report.range.from, report.range.to);
    report.workers = reportWorkerLines(state, *report.areaId, report.range.from, report.range.to);
    // barScale starts at 1, so dividing by it is defined even when no line has hours.
    for (const ChildAreaLine& line : report.rollup.childAreas)
        report.barScale = std::max(report.barScale, line.hours);
    return report;
}

} // namespace ht
