#pragma once

#include "state/farm_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// One working stretch of a day: start → tea, tea → lunch, lunch → end.
struct Third
{
    int index = 0; // 0, 1 or 2; plans refer to thirds by this number
    std::string start;
    std::string end;
    std::string label; // "Start → tea", "Tea → lunch", "Lunch → end"
    double hours = 0;  // never negative
    bool operator==(const Third&) const = default;
};

// Always exactly three, in index order.
using Thirds = std::array<Third, 3>;

// What one worker's day comes to.
struct DayFigures
{
    double onSite = 0;                 // from the normal day's start to the time the worker left
    double breaks = 0;                 // break hours within the time on site
    double budget = 0;                 // working hours within the time on site: the hours to account for
    std::optional<std::string> leftAt; // clock text; partial days only
    bool operator==(const DayFigures&) const = default;
};

// "07:00" → 420. Clock texts are "HH:MM"; a piece that does not start with
// digits reads as 0, so a malformed text never yields NaN.
double clockToMinutes(std::string_view clock);
// True for a well-formed "HH:MM" with hours 00–23 and minutes 00–59.
bool isClockText(std::string_view text);
// Rounds to the whole minute, halves up: 615 → "10:15", 779.7 → "13:00".
std::string minutesToClock(double minutes);
// floor(x × 100 + 0.5) / 100: 2.675 → 2.68, 0.005 → 0.01.
double round2(double value);
// The plain form of an hour count: 8, 7.5, 7.25, 0.1, 4 (for 3.999). No unit,
// no grouping, a dot: for files and fields. A text a person reads takes
// readableHours (calendar/number_style.h).
std::string formatHours(double hours);

// The six times as the events write them: {"start", "teaStart", "teaEnd",
// "lunchStart", "lunchEnd", "end"}.
Json normalDayJson(const NormalDay& day);

Thirds dayThirds(const NormalDay& day);
double normalDayHours(const NormalDay& day);
// The normal thirds, shortened in index order to the worker's own day length.
Thirds workerThirds(const NormalDay& day, const Worker* worker);
Thirds workerThirds(const NormalDay& day, std::optional<double> dayHours);
// Hours that [a0, a1] and [b0, b1] (minutes) have in common.
double overlapHours(double a0, double a1, double b0, double b1);
// On site, breaks, budget and left-at time of one worker's day; not rounded.
DayFigures dayFigures(const NormalDay& day, const Worker* worker, const AttendanceMark* mark);
DayFigures dayFigures(const NormalDay& day, std::optional<double> dayHours, const AttendanceMark* mark);

// What a worker's day is counted against: the normal day and the worker's
// day length. Every view that counts a date's budget reads it here.
struct DayBudget
{
    NormalDay normalDay = defaultNormalDay;
    std::optional<double> dayHours; // none: the normal day
    Thirds thirds() const;
    DayFigures figures(const AttendanceMark* mark) const;
};
// The budget a row is counted against: what its close-out recorded (kept
// when the row is reopened), so a closed day keeps its figures whatever
// changes after; a part not recorded follows budgetInForce.
DayBudget budgetOn(const FarmState& state, const Worker* worker, std::string_view date);
// The budget the settings put in force on a date, whatever a close-out
// recorded: a change applies from the local date it was made on (a change
// made on a date applies to that date), earlier days keep the value they had.
DayBudget budgetInForce(const FarmState& state, const Worker* worker, std::string_view date);
// The normal day in force on a date: before the first change, the default.
const NormalDay& normalDayOn(const FarmState& state, std::string_view date);
// The worker's day length in force on a date; before their first day on
// record, the value they had at its end.
std::optional<double> dayHoursOn(const Worker& worker, std::string_view date);
// Hours booked beyond the day's budget, to the cent, never below 0: what a
// close-out records as overtime and what a timesheet pays as such.
double overtimeHours(double booked, const DayFigures& figures);
// Hours of the listed thirds of the worker on the date (unknown ids get the normal thirds).
double thirdsHours(const FarmState& state, std::string_view workerId, std::string_view date,
                   const std::vector<int>& thirds);

} // namespace ht
