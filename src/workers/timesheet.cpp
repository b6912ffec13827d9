#include "workers/timesheet.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "calendar/working_day.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ht {
namespace {

// These bytes at the start let spreadsheet programs recognise the text as UTF-8, so that accented
// names are not garbled.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view lineEnd = "\r\n";

bool inPeriod(std::string_view date, std::string_view from, std::string_view to)
{
    // Comparing as text works because a DateKey puts the year first, then month and day at fixed
    // width, so text order is date order.
    return date >= from && date <= to;
}

// The kind as the worker history labels it.
std::string absenceLabel(std::string_view kind)
{
    if (kind == "no_show")
        return "no-show";
    if (kind == "partial")
        return "partial day";
    // Other kinds are shown as they are stored.
    return std::string(kind);
}

// Serves both as one day's row and as a worker's running total, where absence and note stay
// unused.
struct DayRow
{
    double onSite = 0;
    double booked = 0;
    double overtime = 0;
    std::string absence;
    double absenceHours = 0;
    std::string note;
};

// Fields that are already CSV text (csvField or csvTextField).
void appendRow(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += fields[i];
    }
    out += lineEnd;
}

} // namespace

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    // Inner quotes are doubled: the text 5" pipe, new becomes "5"" pipe, new".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The apostrophe is added before quoting, so it lands inside the quotes: =A1,B1 becomes "'=A1,B1".
std::string csvTextField(std::string_view text)
{
    // A spreadsheet runs a cell that opens with one of these as a formula;
    // names and notes come from any device that merges, so none may.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return csvField("'" + std::string(text));
    return csvField(text);
}

std::string timesheetFileName(std::string_view monthKey)
{
    // Takes the year and month off the key: "2026-07-15" gives "2026-07".
    return "harrowtally-timesheet-" + std::string(monthKey.substr(0, 7)) + ".csv";
}

std::string timesheetMonthLabel(std::string_view monthKey)
{
    return monthName(monthKey) + " " + std::string(monthKey.substr(0, 4));
}

std::string timesheetCsv(const FarmState& state, std::string_view from, std::string_view to)
{
    // The days of each worker that enter the sheet, with the hours booked on them.
    std::map<std::string, std::map<DateKey, double>> days; // worker → date → booked
    for (const Allocation* allocation : allocationsInRange(state, from, to))
        if (countsActual(*allocation))
            days[allocation->workerId][allocation->date] += *allocation->actual;
    const auto addRow = [&](std::string_view key) {
        const std::string_view date = rowKeyDate(key);
        const std::string_view worker = rowKeyWorker(key);
        if (!worker.empty() && inPeriod(date, from, to))
            days[std::string(worker)].try_emplace(std::string(date), 0.0);
    };
    for (const auto& [key, closed] : state.closedRows)
        addRow(key);
    for (const auto& [key, mark] : state.attendance)
        addRow(key);

    // Roster order first; ids that name no worker (an imported log) after, by id.
    std::vector<std::string> order;
    for (const std::string& id : state.workerOrder)
        if (days.contains(id))
            order.push_back(id);
    for (const auto& [id, dates] : days)
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);

    std::string out(byteOrderMark);
    appendRow(out, {"Date", "Worker", "On site (h)", "Booked (h)", "Overtime (h)", "Absence", "Absence (h)",
                    "Note"});
    const auto hours = [](double h) { return csvField(formatHours(h)); };
    for (const std::string& workerId : order) {
        const Worker* worker = state.workers.find(workerId);
        const std::string name = csvTextField(worker ? worker->name : workerId);
        DayRow total;
        for (const auto& [date, booked] : days[workerId]) {
            const AttendanceMark* mark = state.attendance.find(rowKey(date, workerId));
            const DayBudget budget = budgetOn(state, worker, date);
            const DayFigures normal = budget.figures(nullptr);
            const DayFigures figures = budget.figures(mark);
            DayRow row;
            // Kept unrounded: the total sums the hours themselves, as the worker
            // history does, and only what is written is rounded. Three days of
            // 2⅓ h total 7, not 3 × 2.33.
            row.onSite = figures.onSite;
            row.booked = booked;
            row.overtime = std::max(0.0, booked - figures.budget);
            if (mark) {
                row.absence = absenceLabel(mark->kind);
                row.absenceHours = std::max(0.0, normal.budget - figures.budget);
                row.note = mark->note.value_or("");
            }
            total.onSite += row.onSite;
            total.booked += row.booked;
            total.overtime += row.overtime;
            total.absenceHours += row.absenceHours;
            appendRow(out, {csvField(date), name, hours(row.onSite), hours(row.booked), hours(row.overtime),
                            csvTextField(row.absence),
                            row.absence.empty() ? std::string() : hours(row.absenceHours),
                            csvTextField(row.note)});
        }
        appendRow(out, {"Total", name, hours(total.onSite), hours(total.booked), hours(total.overtime), "",
                        hours(total.absenceHours), ""});
    }
    return out;
}

} // namespace ht
