/*
 * Does the calendar's date work on text keys and decides which workers have a row on a day and
 * what status the day has. Arithmetic parses a key to a std::chrono date, counts whole days or
 * months and writes a key again, so clock changes play no part; the process's time zone enters
 * where a millisecond moment becomes a date. Labels are built from the same parsed dates. The
 * status of a day rests on its roster: the workers are picked first, then their rows are looked up
 * among the closed ones, and only then is the date compared with today.
 */
#include "calendar/calendar.h"

#include "log/clock.h"
#include "log/event.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace ht {

using namespace std::chrono;

namespace {

std::optional<int> readDigits(std::string_view piece, std::size_t minDigits, std::size_t maxDigits)
{
    if (piece.size() < minDigits || piece.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars stops at the first character it can't use, so "1x" would pass as 1 without the
    // end check, and it accepts a minus sign, so "-1" needs the sign check. An empty piece has
    // already failed through ec before front() is reached.
    if (ec != std::errc() || ptr != piece.data() + piece.size() || piece.front() == '-' ||
        piece.front() == '+')
        return std::nullopt;
    return value;
}

} // namespace

RowKey rowKey(std::string_view date, std::string_view workerId)
{
    RowKey key;
    key.reserve(date.size() + 1 + workerId.size());
    key.append(date).append("/").append(workerId);
    return key;
}

// Like the worker part below, the result is a view into the caller's key, which must outlive it.
std::string_view rowKeyDate(std::string_view key)
{
    return key.substr(0, key.find('/'));
}

std::string_view rowKeyWorker(std::string_view key)
{
    const auto slash = key.find('/');
    return slash == std::string_view::npos ? std::string_view{} : key.substr(slash + 1);
}

bool rowKeyIsWorkers(std::string_view key, std::string_view workerId)
{
    // The size test comes first so that the index cannot wrap below zero. For "2025-06-02/w1" and
    // "w1" it is 13 - 2 - 1 = 10, the slash; for a key ending in "/aw1" the character found there
    // is "a", so a longer id with the same ending does not match.
    return key.size() > workerId.size() && key.ends_with(workerId) &&
           key[key.size() - workerId.size() - 1] == '/';
}

DateKey toDateKey(year_month_day date)
{
    char buffer[32];
    // Month and day are padded so that text order follows calendar order. The year is not, so that
    // order holds among four-digit years.
    std::snprintf(buffer, sizeof buffer, "%d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

// Short parts are accepted: "2025-6-2" parses, and toDateKey writes it back as "2025-06-02". A
// further dash ends up in the day part, which then fails the digit check.
std::optional<year_month_day> parseDateKey(std::string_view key)
{
    const auto first = key.find('-');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = key.find('-', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto y = readDigits(key.substr(0, first), 1, 4);
    const auto m = readDigits(key.substr(first + 1, second - first - 1), 1, 2);
    const auto d = readDigits(key.substr(second + 1), 1, 2);
    if (!y || !m || !d)
        return std::nullopt;
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
    // The digit checks bound only the lengths; this refuses days the month lacks, such as
    // "2025-02-30".
    if (!date.ok())
        return std::nullopt;
    return date;
}

DateKey todayKey(const Clock& clock)
{
    return toDateKey(clock.today());
}

// Plain division rounds toward zero and would put -1 ms into second 0 of 1970; here (1 + 999) /
// 1000 gives second -1, the last one of 1969 in UTC.
DateKey localDateKey(std::int64_t millis)
{
    // Whole seconds, rounded down also before 1970.
    const std::time_t t = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000));
    std::tm local{};
    localtime_r(&t, &local);
    return toDateKey(year_month_day{year{local.tm_year + 1900},
                                    month{static_cast<unsigned>(local.tm_mon + 1)},
                                    day{static_cast<unsigned>(local.tm_mday)}});
}

DateKey addDays(std::string_view key, int count)
{
    const auto date = parseDateKey(key);
    if (!date)
        return DateKey(key);
    // sys_days is a running day count, so the sum crosses month ends by itself: "2025-01-31" plus
    // 1 gives "2025-02-01".
    return toDateKey(year_month_day{sys_days{*date} + days{count}});
}

int weekdayIndex(std::string_view key)
{
    const auto date = parseDateKey(key);
    if (!date)
        return -1;
    // The ISO number runs from Monday 1 to Sunday 7; less 1 it indexes the weekday name tables.
    return static_cast<int>(weekday{sys_days{*date}}.iso_encoding()) - 1;
}

DateKey weekStart(std::string_view key)
{
    const int index = weekdayIndex(key);
    if (index < 0)
        return DateKey(key);
    // "2025-06-05", a Thursday, has index 3 and goes back to "2025-06-02"; a Monday goes back 0
    // days.
    return addDays(key, -index);
}

bool isWeekend(std::string_view key)
{
    // The -1 of a malformed key falls below 5 and so gives false.
    return weekdayIndex(key) >= 5;
}

std::string weekdayShort(std::string_view key)
{
    const int index = weekdayIndex(key);
    return index < 0 ? std::string() : std::string(weekdayNames[index]);
}

int dayOfMonth(std::string_view key)
{
    const auto date = parseDateKey(key);
    return date ? static_cast<int>(static_cast<unsigned>(date->day())) : 0;
}

std::string monthName(std::string_view key)
{
    const auto date = parseDateKey(key);
    return date ? std::string(monthNames[static_cast<unsigned>(date->month()) - 1]) : std::string();
}

std::string shortDateLabel(std::string_view key)
{
    const auto date = parseDateKey(key);
    if (!date)
        return std::string();
    std::string label = weekdayShort(key);
    label += ' ';
    label += std::to_string(static_cast<unsigned>(date->day()));
    label += ' ';
    label += monthNames[static_cast<unsigned>(date->month()) - 1].substr(0, 3);
    return label;
}

namespace {

std::optional<year> yearOf(std::string_view key)
{
    const auto date = parseDateKey(key);
    return date ? std::optional(date->year()) : std::nullopt;
}

std::string withYear(std::string label, std::string_view key)
{
    if (const auto y = yearOf(key))
        label += ' ' + std::to_string(static_cast<int>(*y));
    return label;
}

} // namespace

std::string shortDateLabel(std::string_view key, std::string_view today)
{
    const std::string label = shortDateLabel(key);
    // An empty label means the key did not parse. If only today fails to parse, its missing year
    // differs from the key's and the year is shown.
    if (label.empty() || yearOf(key) == yearOf(today))
        return label;
    return withYear(label, key);
}

std::string dateRangeLabel(std::string_view from, std::string_view to, std::string_view today)
{
    const auto first = yearOf(from);
    const auto last = yearOf(to);
    // Across a new year both ends carry their year: "Mon 30 Dec 2024 – Sun 5 Jan 2025". Otherwise
    // only the last day is compared with today's year.
    if (first != last)
        return withYear(shortDateLabel(from), from) + " – " + withYear(shortDateLabel(to), to);
    return shortDateLabel(from) + " – " + shortDateLabel(to, today);
}

DateKey shiftMonth(std::string_view key, int count)
{
    const auto date = parseDateKey(key);
    if (!date)
        return DateKey(key);
    // The day is dropped before the months are added, so 31 January plus one month cannot become
    // an invalid 31 February; it gives "2025-02-01".
    const year_month target = year_month{date->year(), date->month()} + months{count};
    return toDateKey(target / day{1});
}

std::string_view dayStatusText(DayStatus status)
{
    switch (status) {
    case DayStatus::Ahead:
        return "ahead";
    case DayStatus::Today:
        return "today";
    case DayStatus::Awaiting:
        return "awaiting";
    case DayStatus::Closed:
        return "closed";
    }
    return "ahead";
}

std::string_view dayStatusLabel(DayStatus status)
{
    // Indexes without a range check, so the labels must stay in the order of the enumerators.
    return dayStatusLabels[static_cast<std::size_t>(status)];
}

namespace {

// UTC midnight of a date, in milliseconds since the epoch.
std::int64_t utcMidnightMillis(const year_month_day& date)
{
    // Widened before multiplying: 20,000 days are already 1,728,000,000,000 ms, far beyond 32
    // bits.
    return std::int64_t{sys_days{date}.time_since_epoch().count()} * 86'400'000;
}

// Whether the moment falls on the date or before it on the local calendar.
// No zone is more than 14 hours ahead of UTC nor 12 behind, so most moments
// are decided without asking the zone.
bool onOrBefore(std::int64_t millis, std::string_view date)
{
    const auto parsed = parseDateKey(date);
    if (!parsed)
        return localDateKey(millis) <= date;
    constexpr std::int64_t hour = 3'600'000;
    const std::int64_t midnight = utcMidnightMillis(*parsed);
    // For 2 June, a moment before 1 June 10:00 UTC is still earlier than 2 June even 14 hours
    // ahead.
    if (millis + 14 * hour < midnight)
        return true;
    // From 3 June 12:00 UTC on, it is past 2 June even 12 hours behind. Moments between the two
    // bounds need the local date.
    if (millis - 12 * hour >= midnight + 24 * hour)
        return false;
    return localDateKey(millis) <= date;
}

bool rowHoldsAnything(const FarmState& state, const RowKey& key)
{
    return state.closedRows.contains(key) || state.attendance.contains(key);
}

} // namespace

// The pointers lead into the state and hold only as long as its workers stay in place.
std::vector<const Worker*> workersOnDay(const FarmState& state, std::string_view date)
{
    std::vector<const Worker*> out;
    // The day's plans are read once, and only for a worker added after it.
    std::optional<std::vector<const Allocation*>> planned;
    for (const std::string& id : state.workerOrder) {
        const Worker* worker = state.workers.find(id);
        if (!worker || worker->archived)
            continue;
        // The add date and the two key lookups come first, so the search through the day's plans
        // runs only for workers they don't settle.
        bool has = onOrBefore(worker->addedAt, date) || rowHoldsAnything(state, rowKey(date, id));
        if (!has) {
            if (!planned)
                planned = state.allocations.onDate(date);
            has = std::any_of(planned->begin(), planned->end(),
                              [&](const Allocation* a) { return a->workerId == id; });
        }
        if (has)
            out.push_back(worker);
    }
    return out;
}

DayStatus dayStatus(const FarmState& state, std::string_view date, const Clock& clock)
{
    const std::vector<const Worker*> rows = workersOnDay(state, date);
    // all_of is true for an empty range, so without the emptiness test a day with no workers would
    // count as closed.
    const bool allClosed = !rows.empty() && std::all_of(rows.begin(), rows.end(), [&](const Worker* w) {
        return state.closedRows.contains(rowKey(date, w->id));
    });
    // Decided before the date is looked at, so today or a coming day also reads as closed once all
    // its rows are.
    if (allClosed)
        return DayStatus::Closed;
    const DateKey today = todayKey(clock);
    const int order = date.compare(today);
    if (order > 0 || (order < 0 && rows.empty()))
        return DayStatus::Ahead;
    if (order == 0)
        return DayStatus::Today;
    return DayStatus::Awaiting;
}

std::string newEntityId(std::string_view prefix, const Clock& clock)
{
    static std::atomic<std::int64_t> counter{0};
    // Uses the value the increment itself returns; reading the counter again could yield another
    // thread's number. Ids made in the same millisecond thus still differ.
    const std::int64_t n = ++counter;
    std::string id(prefix);
    id += '-';
    id += toBase36(clock.nowMillis());
    id += '-';
    id += toBase36(n);
    return id;
}

namespace {

constexpr std::array<std::string_view, 7> weekdayLongNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                           "Friday", "Saturday", "Sunday"};

} // namespace

std::string spokenDayLabel(std::string_view key, DayStatus status)
{
    const auto date = parseDateKey(key);
    if (!date)
        return {};
    // The key has parsed, so the index is 0 to 6 and never -1.
    std::string label(weekdayLongNames[std::size_t(weekdayIndex(key))]);
    label += ' ' + std::to_string(static_cast<unsigned>(date->day())) + ' ';
    label += monthNames[static_cast<unsigned>(date->month()) - 1];
    label += ' ' + std::to_string(static_cast<int>(date->year())) + ", ";
    // The status reads on in the sentence: "planning ahead", "awaiting close-out".
    std::string said(dayStatusLabel(status));
    // Lowers only a first letter from A to Z: "Awaiting close-out" becomes "awaiting close-out".
    if (!said.empty() && said[0] >= 'A' && said[0] <= 'Z')
        said[0] = char(said[0] - 'A' + 'a');
    return label + said;
}

} // namespace ht
