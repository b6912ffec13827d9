// Reading a date as the user types it in the go-to-date field, and stepping one part of it.
#pragma once

#include "calendar/calendar.h"

#include <string>
#include <string_view>

namespace ht {

// What a typed text comes to: a date, or why it is none.
struct TypedDate
{
    DateKey date;        // when the text reads as a date
    std::string problem; // otherwise a sentence for the user saying why not
    bool ok() const { return problem.empty(); }
};

// "2020-06-01" is that day: year, month and day as typed, the year with all
// four digits, month and day with one or two ("2020-6-1"). "06-01" is that
// month and day in the year of `base` (a DateKey, the day the field shows).
// Spaces around the text are ignored. Only "-" separates: "01/06" and
// "01.06" mean different days in different countries, so they are refused
// rather than guessed. A day that does not exist (2021-02-29) or a year
// outside 1000–9999 is refused with a plain sentence, never moved to a
// neighbouring one.
TypedDate readTypedDate(std::string_view text, std::string_view base);

// The parts of a "YYYY-MM-DD" text, as the field steps them.
enum class DatePart { Year, Month, Day };

// The part a text cursor at `position` stands in: the year up to the first
// "-", the month up to the second, the day after it.
DatePart datePartAt(std::string_view text, int position);

// The key moved by `steps` years, months or days. A year or a month away
// the day stays, or becomes the last of its month where that month is
// shorter (2024-02-29 a year on is 2025-02-28). A key that does not parse
// is returned unchanged, and so is one the steps would take out of the
// years 1000–9999.
DateKey stepDate(std::string_view key, DatePart part, int steps);

} // namespace ht
