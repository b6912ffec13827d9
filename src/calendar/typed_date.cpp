// Reading a date as the user types it in the go-to-date field, and stepping one part of it.
#include "calendar/typed_date.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace ht {

using namespace std::chrono;

namespace {

constexpr year firstYear{1000};
constexpr year lastYear{9999};

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // A character other than a blank was found above, so find_last_not_of finds one too and the
    // length is at least 1.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> splitOnDashes(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto dash = text.find('-', start);
        // Without a further dash the count is npos, which takes the rest of the text. Pieces may
        // be empty: "2020--1" gives "2020", "" and "1".
        parts.push_back(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos)
            return parts;
        start = dash + 1;
    }
}

bool allDigits(std::string_view piece)
{
    // std::all_of is true for an empty range, so the empty piece between two dashes has to be
    // refused separately.
    return !piece.empty() &&
           std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no check for overflow or other characters: readTypedDate calls it after allDigits and after
// limiting the year to four digits and the month and day to two.
unsigned number(std::string_view digits)
{
    unsigned value = 0;
    for (const char c : digits)
        value = value * 10 + unsigned(c - '0');
    return value;
}

// The last day of the month, the day kept where the month has it.
year_month_day clamped(year y, month m, day d)
{
    const year_month_day date{y, m, d};
    return date.ok() ? date : year_month_day{year_month_day_last{y, month_day_last{m}}};
}

} // namespace

TypedDate readTypedDate(std::string_view text, std::string_view base)
{
    const auto baseDate = parseDateKey(base);
    // The messages show the base date itself as the example, or a fixed one when the base does not
    // parse; substr(5) below cuts the year and its dash off it.
    const DateKey example = baseDate ? toDateKey(*baseDate) : DateKey("2025-08-06");
    const std::string_view typed = trimmed(text);
    if (typed.empty())
        return {{}, "Type a date, as in " + example + "."};
    const auto notADate = [&] {
        return TypedDate{{},
                         "\u201C" + std::string(typed) +
                             "\u201D is not a date. Type the year, month and day, as in " + example +
                             ", or the month and day, as in " + example.substr(5) + "."};
    };

    const std::vector<std::string_view> parts = splitOnDashes(typed);
    if (parts.size() < 2 || parts.size() > 3 || !std::all_of(parts.begin(), parts.end(), allDigits))
        return notADate();
    const bool withYear = parts.size() == 3;
    const std::string_view monthDigits = parts[withYear ? 1 : 0];
    const std::string_view dayDigits = parts[withYear ? 2 : 1];
    // A short year could be 20 or 2020, and "01-06-2020" is day first: neither is guessed.
    if (withYear && parts[0].size() != 4)
        return {{}, "Type the year with all four digits, as in " + example + "."};
    if (monthDigits.size() > 2 || dayDigits.size() > 2)
        return notADate();
    // Has to come before the year is chosen, since a text without a year reads it through
    // baseDate.
    if (!withYear && !baseDate)
        return {{}, "Type the year too, as in " + example + "."};

    const year y = withYear ? year{int(number(parts[0]))} : baseDate->year();
    // Keys keep four-digit years, so that text order stays calendar order.
    if (y < firstYear || y > lastYear)
        return {{}, "Type a year from 1000 to 9999."};
    const unsigned m = number(monthDigits);
    // Month and day 0 are refused first, so m - 1 is a valid month index below and a date that is
    // still not ok can only have too high a day. For 2021-02-29 the last day is worked out as 28.
    if (m < 1 || m > 12)
        return {{}, "There is no month " + std::to_string(m) + ": months run from 1 to 12."};
    const unsigned d = number(dayDigits);
    if (d == 0)
        return {{}, "There is no day 0: days start at 1."};
    const year_month_day date{y, month{m}, day{d}};
    if (!date.ok()) {
        const unsigned last = unsigned(year_month_day_last{y, month_day_last{month{m}}}.day());
        return {{},
                std::string(monthNames[m - 1]) + " " + std::to_string(int(y)) + " has only " +
                    std::to_string(last) + " days."};
    }
    return {toDateKey(date), {}};
}

DatePart datePartAt(std::string_view text, int position)
{
    // A negative position counts as the start and one past the text as its end. In "2020-06-01"
    // position 4, just before the dash, is still the year, and position 5 is the month.
    const auto end = std::clamp<std::size_t>(std::size_t(std::max(position, 0)), 0, text.size());
    switch (std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '-')) {
    case 0:
        return DatePart::Year;
    case 1:
        return DatePart::Month;
    default:
        return DatePart::Day;
    }
}

DateKey stepDate(std::string_view key, DatePart part, int steps)
{
    const auto date = parseDateKey(key);
    if (!date)
        return DateKey(key);
    year_month_day moved = *date;
    switch (part) {
    case DatePart::Year:
        moved = clamped(date->year() + years{steps}, date->month(), date->day());
        break;
    case DatePart::Month: {
        // Adding months to a year_month carries into the year without a day in the way: 2024-12
        // and 2 steps give 2025-02. The day is fitted afterwards, so 2024-01-31 one month on is
        // 2024-02-29.
        const year_month target = year_month{date->year(), date->month()} + months{steps};
        moved = clamped(target.year(), target.month(), date->day());
        break;
    }
    case DatePart::Day:
        // Goes through a count of days, so month ends and leap days come out right: 2024-02-28
        // plus 1 is 2024-02-29.
        moved = year_month_day{sys_days{*date} + days{steps}};
        break;
    }
    // The arithmetic above runs past the limits, as 9999-12-31 plus a day is in year 10000, so the
    // result is checked before it becomes a key.
    if (moved.year() < firstYear || moved.year() > lastYear)
        return DateKey(key);
    return toDateKey(moved);
}

} // namespace ht
