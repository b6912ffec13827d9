#pragma once

#include "state/farm_state.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

class Clock;

// A local calendar date as "YYYY-MM-DD"; text order is calendar order.
using DateKey = std::string;
// One worker's day: DateKey "/" worker id.
using RowKey = std::string;

RowKey rowKey(std::string_view date, std::string_view workerId);
// The date part of a row key (up to the first "/"), or the whole key when it has none.
std::string_view rowKeyDate(std::string_view key);
// The worker part of a row key (after the first "/"), or empty when it has none.
std::string_view rowKeyWorker(std::string_view key);
// Whether the key ends with "/" + worker id.
bool rowKeyIsWorkers(std::string_view key, std::string_view workerId);

inline constexpr std::array<std::string_view, 7> weekdayNames{"Mon", "Tue", "Wed", "Thu",
                                                              "Fri", "Sat", "Sun"};
inline constexpr std::array<std::string_view, 12> monthNames{"January",   "February", "March",    "April",
                                                             "May",       "June",     "July",     "August",
                                                             "September", "October",  "November", "December"};

DateKey toDateKey(std::chrono::year_month_day date);
// The date of a key, or nullopt when the text is not a valid "Y-MM-DD" date.
std::optional<std::chrono::year_month_day> parseDateKey(std::string_view key);
// The clock's local date now, read afresh at every call.
DateKey todayKey(const Clock& clock);
// The local date of a moment (milliseconds since the epoch, UTC) in the
// process's time zone, the zone whose date SystemClock gives as today.
DateKey localDateKey(std::int64_t millis);

// Calendar arithmetic counts calendar days, never 24-hour periods. A key
// that does not parse is returned unchanged (or, for the queries below,
// gives false, 0 or empty text).
DateKey addDays(std::string_view key, int days);
// The Monday of the key's week (weeks run Monday to Sunday).
DateKey weekStart(std::string_view key);
bool isWeekend(std::string_view key);
// Monday 0 … Sunday 6; -1 for a malformed key.
int weekdayIndex(std::string_view key);
std::string weekdayShort(std::string_view key);
int dayOfMonth(std::string_view key);
std::string monthName(std::string_view key);
// "Mon 2 Jun".
std::string shortDateLabel(std::string_view key);
// "Mon 2 Jun" in today's year, "Mon 2 Jun 2025" in any other, so a date
// from another year is never read as this year's.
std::string shortDateLabel(std::string_view key, std::string_view today);
// "Mon 27 Jul – Sun 2 Aug" in today's year; the year once at the end when
// both days share another year ("… – Sun 2 Aug 2025"), and on both days
// when the range crosses a new year.
std::string dateRangeLabel(std::string_view from, std::string_view to, std::string_view today);
// The first day of the month `months` away from the key's month.
DateKey shiftMonth(std::string_view key, int months);

enum class DayStatus { Ahead, Today, Awaiting, Closed };

// "ahead", "today", "awaiting", "closed".
std::string_view dayStatusText(DayStatus status);
// "Planning ahead", "Today", "Awaiting close-out", "Closed", indexed by DayStatus.
inline constexpr std::array<std::string_view, 4> dayStatusLabels{"Planning ahead", "Today",
                                                                 "Awaiting close-out", "Closed"};
std::string_view dayStatusLabel(DayStatus status);

// The active workers with a row on the date, in roster order. A worker has
// rows from the local date they were added on, and on an earlier date only
// where their row holds a plan, a mark or a close-out (history seeded or
// merged from before the add).
std::vector<const Worker*> workersOnDay(const FarmState& state, std::string_view date);

// "closed" once every row of the day (workersOnDay) is closed; otherwise by
// comparison with today, except that a past day without rows (before the
// farm began, or nobody on the roster) is not awaiting anything: "ahead".
DayStatus dayStatus(const FarmState& state, std::string_view date, const Clock& clock);

// prefix "-" creation time in base 36 "-" running counter in base 36
// ("alc-lx8kuby8-1"). One counter for the whole program, starting at 1.
std::string newEntityId(std::string_view prefix, const Clock& clock);

// The shown day as a screen reader says it when the day changes: the whole
// date and what the day is for ("Tuesday 5 January 2027, planning ahead").
// Empty for a key that does not parse.
std::string spokenDayLabel(std::string_view key, DayStatus status);

} // namespace ht
