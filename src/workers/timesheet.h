#pragma once

#include "state/farm_state.h"

#include <string>
#include <string_view>

namespace ht {

// The payroll timesheet of the days from `from` to `to` (DateKeys, both
// included) as CSV: UTF-8 with a byte-order mark, CRLF line ends, quoted
// where a field needs it, hours with a dot and at most two decimals.
//
// One row per worker and day that is closed out, carries an attendance mark
// or holds booked hours; each worker's days in date order, then a "Total"
// row for that worker. Workers come in roster order, archived ones included.
// Each day is counted against its budget (budgetOn): the one its close-out
// recorded, else the one in force on it.
// On site and overtime follow the close-out (dayFigures with the day's mark;
// overtime = booked hours above the budget); booked hours count as in the
// worker history (non-zero actuals); absence hours are the working hours the
// mark takes off the worker's normal budget. A total sums the days' hours
// before rounding, as the worker history does, so it is the history's figure
// (rows of 2.33 h may total 7). Pure.
std::string timesheetCsv(const FarmState& state, std::string_view from, std::string_view to);

// One CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);
// A text field (a name, a note): as csvField, with an apostrophe before a
// text that opens with "=", "+", "-", "@", a tab or a carriage return, so a
// spreadsheet shows it rather than running it as a formula. Never for numbers.
std::string csvTextField(std::string_view text);

// "harrowtally-timesheet-YYYY-MM.csv" for the month of a DateKey.
std::string timesheetFileName(std::string_view monthKey);
// "July 2026" for the month of a DateKey.
std::string timesheetMonthLabel(std::string_view monthKey);

} // namespace ht
