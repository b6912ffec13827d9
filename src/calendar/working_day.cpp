/*
 * Turns clock texts into minutes and back, and works out how many hours a day offers and how many
 * of them a worker was there for. dayThirds cuts a normal day into three stretches around its two
 * breaks, workerThirds shortens them to a day length, and dayFigures measures attendance against
 * the result. The normal day and day length for a date come from the change logs, unless budgetOn
 * finds values recorded for that worker and date. The functions read the state they are given and
 * leave it unchanged.
 */
#include "calendar/working_day.h"

#include "calendar/calendar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ht {

namespace {

// Reads the leading decimal number of a piece; anything unreadable is 0.
double readNumber(std::string_view piece)
{
    // std::from_chars does not skip leading spaces itself and would fail on " 7".
    while (!piece.empty() && piece.front() == ' ')
        piece.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Text after the number is ignored, so "30 min" reads as 30. from_chars also accepts "inf" and
    // "nan", which the finite check turns into 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

bool twoDigits(std::string_view piece, int max)
{
    if (piece.size() != 2 || piece[0] < '0' || piece[0] > '9' || piece[1] < '0' || piece[1] > '9')
        return false;
    return (piece[0] - '0') * 10 + (piece[1] - '0') <= max;
}

// Nearest integer, halves towards positive infinity. The fraction is compared
// with one half instead of adding 0.5, because that sum itself rounds (it turns
// 0.49999999999999994 into 1 and moves odd integers above 2^52); a negative
// value that rounds to zero keeps its sign, as -0.
double roundHalfUp(double value)
{
    const double down = std::floor(value);
    // 2.5 has the floor 2 and goes up to 3; -2.5 has the floor -3 and goes up to -2. NaN and
    // infinities fail this comparison and pass through the last line unchanged, which formatHours
    // relies on.
    if (value - down < 0.5)
        return down;
    return std::copysign(down + 1, value);
}

// In the order of the stretches in dayThirds, which picks a label by the same index.
const std::array<std::string_view, 3> thirdLabels{"Start → tea", "Tea → lunch", "Lunch → end"};

} // namespace

double clockToMinutes(std::string_view clock)
{
    // A text without a colon is read as hours, so "7.5" and "07:30" both give 450.
    const auto colon = clock.find(':');
    if (colon == std::string_view::npos)
        return readNumber(clock) * 60;
    return readNumber(clock.substr(0, colon)) * 60 + readNumber(clock.substr(colon + 1));
}

bool isClockText(std::string_view text)
{
    return text.size() == 5 && text[2] == ':' && twoDigits(text.substr(0, 2), 23) &&
           twoDigits(text.substr(3, 2), 59);
}

std::string minutesToClock(double minutes)
{
    // Converting NaN or an infinity to an integer is undefined, so these are shown as 00:00.
    if (!std::isfinite(minutes))
        minutes = 0;
    const auto total = static_cast<long long>(roundHalfUp(minutes));
    // Floor division, so the minute part is always 0–59.
    long long hours = total / 60;
    long long rest = total % 60;
    // Integer division rounds towards zero: -30 gives 0 hours and -30 minutes, corrected here to
    // -1 and 30. Hours are not wrapped at a day's end either, so 1500 gives "25:00".
    if (rest < 0) {
        rest += 60;
        --hours;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", hours, rest);
    return buffer;
}

double round2(double value)
{
    return roundHalfUp(value * 100) / 100;
}

std::string formatHours(double hours)
{
    const double rounded = round2(hours);
    if (std::isnan(rounded))
        return "NaN";
    if (std::isinf(rounded))
        return rounded > 0 ? "Infinity" : "-Infinity";
    // to_chars, not printf: the decimal point must stay a dot whatever the
    // user's locale (Qt sets LC_NUMERIC from the environment), since these
    // texts also go into exported files.
    char buffer[400];
    const bool whole = rounded == std::trunc(rounded);
    // Adding 0 turns a negative zero into a positive one.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded + 0.0, std::chars_format::fixed, whole ? 0 : 2);
    std::string text(buffer, result.ptr);
    if (whole)
        return text;
    // Two decimals were written, so 7.5 arrives as "7.50" and loses one zero, while 7.25 stays.
    // Whole numbers have already returned.
    if (text.back() == '0')
        text.pop_back();
    return text;
}

Json normalDayJson(const NormalDay& day)
{
    return Json{{"start", day.start},           {"teaStart", day.teaStart}, {"teaEnd", day.teaEnd},
                {"lunchStart", day.lunchStart}, {"lunchEnd", day.lunchEnd}, {"end", day.end}};
}

Thirds dayThirds(const NormalDay& day)
{
    // The gaps between the pairs are the tea and lunch breaks, which therefore belong to no third.
    const std::array<std::pair<const std::string*, const std::string*>, 3> bounds{
        {{&day.start, &day.teaStart}, {&day.teaEnd, &day.lunchStart}, {&day.lunchEnd, &day.end}}};
    Thirds thirds;
    for (int i = 0; i < 3; ++i) {
        Third& third = thirds[i];
        third.index = i;
        third.start = *bounds[i].first;
        third.end = *bounds[i].second;
        third.label = thirdLabels[i];
        // A stretch whose end lies before its start counts as 0 hours instead of taking hours away
        // from the others.
        third.hours = std::max(0.0, (clockToMinutes(third.end) - clockToMinutes(third.start)) / 60);
    }
    return thirds;
}

double normalDayHours(const NormalDay& day)
{
    double total = 0;
    for (const Third& third : dayThirds(day))
        total += third.hours;
    return total;
}

Thirds workerThirds(const NormalDay& day, const Worker* worker)
{
    return workerThirds(day, worker ? worker->dayHours : std::nullopt);
}

Thirds workerThirds(const NormalDay& day, std::optional<double> dayHours)
{
    Thirds thirds = dayThirds(day);
    if (!dayHours)
        return thirds;
    // The day length is handed out from the morning on. With thirds of 2, 3 and 3 hours and a
    // length of 4, the first keeps 2, the second gets 2 and ends an hour early, and the last gets
    // 0 and ends where it starts. A length above the total adds nothing.
    double remaining = *dayHours;
    for (Third& third : thirds) {
        const double hours = std::max(0.0, std::min(third.hours, remaining));
        remaining -= hours;
        if (hours < third.hours) {
            third.hours = hours;
            third.end = minutesToClock(clockToMinutes(third.start) + hours * 60);
        }
    }
    return thirds;
}

double overlapHours(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)) / 60;
}

DayFigures dayFigures(const NormalDay& day, const Worker* worker, const AttendanceMark* mark)
{
    return dayFigures(day, worker ? worker->dayHours : std::nullopt, mark);
}

DayFigures dayFigures(const NormalDay& day, std::optional<double> dayHours, const AttendanceMark* mark)
{
    // No mark means the full day was worked; a mark of another kind than "partial" returns empty
    // figures.
    const bool partial = mark && mark->kind == "partial";
    if (mark && !partial)
        return {};

    const Thirds thirds = workerThirds(day, dayHours);
    const double start = clockToMinutes(day.start);
    // The day ends with the last third that has hours, so a break before a third shortened to
    // nothing is not counted as time on site.
    double dayEnd = start;
    for (const Third& third : thirds)
        if (third.hours > 0)
            dayEnd = clockToMinutes(third.end);

    double end = dayEnd;
    // The hours of a partial mark run from the start of the day, breaks included. From 07:00 with
    // tea 09:00–09:30 and lunch later, 3 hours end at 10:00: 3 on site, 2.5 of budget and 0.5 of
    // breaks. A mark without hours ends at the start.
    if (partial)
        end = std::min(dayEnd, start + mark->hours.value_or(0) * 60);
    end = std::max(end, start);

    DayFigures figures;
    for (const Third& third : thirds)
        figures.budget += overlapHours(clockToMinutes(third.start), clockToMinutes(third.end), start, end);
    figures.onSite = (end - start) / 60;
    figures.breaks = std::max(0.0, figures.onSite - figures.budget);
    if (partial)
        figures.leftAt = minutesToClock(end);
    return figures;
}

// Returns a reference that may point into the state, so it must not be kept beyond a change to it.
const NormalDay& normalDayOn(const FarmState& state, std::string_view date)
{
    const auto& changes = state.normalDayChanges;
    if (changes.empty())
        return state.normalDay;
    // Stamps, and so the dates they were made on, rise in log order.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (localDateKey(it->madeAt) <= date)
            return it->day;
    return defaultNormalDay;
}

std::optional<double> dayHoursOn(const Worker& worker, std::string_view date)
{
    const auto& changes = worker.dayHoursChanges;
    if (changes.empty())
        return worker.dayHours;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (localDateKey(it->madeAt) <= date)
            return it->hours;
    // Before the worker's first day on record: the value that day ended
    // with, so a worker added and given a day length on one day has it on
    // the days booked for them before.
    const DateKey first = localDateKey(changes.front().madeAt);
    // If the log holds 8 and then 6 on its first day and 7 a week later, a date before it gets 6.
    std::optional<double> hours = changes.front().hours;
    for (const DayHoursChange& change : changes) {
        if (localDateKey(change.madeAt) != first)
            break;
        hours = change.hours;
    }
    return hours;
}

DayBudget budgetInForce(const FarmState& state, const Worker* worker, std::string_view date)
{
    return {normalDayOn(state, date), worker ? dayHoursOn(*worker, date) : std::nullopt};
}

DayBudget budgetOn(const FarmState& state, const Worker* worker, std::string_view date)
{
    // Without a worker there is no row to look up, so a found row implies a worker and the last
    // fallback below can dereference the pointer.
    const RowBudget* recorded =
        worker && !state.rowBudgets.empty() ? state.rowBudgets.find(rowKey(date, worker->id)) : nullptr;
    if (!recorded)
        return budgetInForce(state, worker, date);
    DayBudget budget;
    if (const auto& minutes = recorded->normalDay) {
        // The order must match that of the recorded minutes, which are paired with these members
        // by index.
        std::string NormalDay::*const members[] = {&NormalDay::start,    &NormalDay::teaStart,
                                                   &NormalDay::teaEnd,   &NormalDay::lunchStart,
                                                   &NormalDay::lunchEnd, &NormalDay::end};
        for (std::size_t i = 0; i < 6; ++i)
            budget.normalDay.*members[i] = minutesToClock((*minutes)[i]);
    } else {
        budget.normalDay = normalDayOn(state, date);
    }
    // Each half falls back by itself: a row that recorded just the normal day still takes its day
    // length from the worker's log.
    budget.dayHours = recorded->hasDayHours ? recorded->dayHours : dayHoursOn(*worker, date);
    return budget;
}

Thirds DayBudget::thirds() const
{
    return workerThirds(normalDay, dayHours);
}

DayFigures DayBudget::figures(const AttendanceMark* mark) const
{
    return dayFigures(normalDay, dayHours, mark);
}

double thirdsHours(const FarmState& state, std::string_view workerId, std::string_view date,
                   const std::vector<int>& indices)
{
    const Thirds thirds = budgetOn(state, state.workers.find(workerId), date).thirds();
    double total = 0;
    // Indexes outside 0–2 are skipped, while one listed twice is counted twice.
    for (int index : indices)
        if (index >= 0 && index <= 2)
            total += thirds[index].hours;
    return total;
}

double overtimeHours(double booked, const DayFigures& figures)
{
    // Rounded before the comparison with zero: 8.004 booked against a budget of 8 is no overtime,
    // and neither is booking less than the budget.
    return std::max(0.0, round2(booked - figures.budget));
}

} // namespace ht
