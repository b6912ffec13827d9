#pragma once

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "state/farm_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// The Area report: hours rolled up by area over one calendar week or month.

enum class ReportPeriod { Week, Month };

struct PeriodRange
{
    DateKey from; // first day
    DateKey to;   // last day, included
    std::string label;
    bool operator==(const PeriodRange&) const = default;
};

// The week (Monday to Sunday, "Mon 27 Jul – Sun 2 Aug", with the year
// outside today's year) or the calendar month ("July 2026") that holds the
// anchor.
PeriodRange reportPeriod(ReportPeriod period, std::string_view anchor, std::string_view today);
// The anchor `steps` periods away: 7 days per week step, keeping the
// weekday; the first of the month for a month step, which never overflows
// (31 January + 1 is 1 February).
DateKey stepPeriod(ReportPeriod period, std::string_view anchor, int steps);

struct ReportWorkerLine
{
    std::string workerId;
    double hours = 0;
    int days = 0; // distinct dates
    bool operator==(const ReportWorkerLine&) const = default;
};

// Per worker over the counting allocations of the range in the area's
// subtree, largest hours first; equal hours keep the order in which the
// workers were first met. Workers missing from the state are left out.
std::vector<ReportWorkerLine> reportWorkerLines(const FarmState& state, std::string_view areaId,
                                                std::string_view from, std::string_view to);

struct AreaReport
{
    PeriodRange range;
    std::optional<std::string> areaId; // none: nothing to report on
    AreaRollup rollup;
    std::vector<ReportWorkerLine> workers;
    double barScale = 1; // the widest child-area line, at least 1 h
};

// The area reported on for a selection: the area itself, a task's parent,
// none for nothing or a missing node.
std::optional<std::string> reportArea(const FarmState& state, const std::optional<std::string>& selection);

// Everything the report shows for a selection and a period.
AreaReport areaReport(const FarmState& state, const std::optional<std::string>& selection,
                      ReportPeriod period, std::string_view anchor, std::string_view today);

} // namespace ht
