#include "calendar/typed_date.h"

#include <gtest/gtest.h>

#include <string>

namespace ht {
namespace {

TEST(TypedDate, ReadsWhatWasTypedOrSaysWhyItIsNoDate)
{
    // The field shows Wed 6 Aug 2025 when the text is typed.
    const char* shown = "2025-08-06";
    const struct
    {
        const char* typed;
        const char* date;    // empty when the text is refused
        const char* problem; // the start of the sentence given instead
    } cases[] = {
        // A year typed is the year gone to, also one far from the shown one.
        {"2020-06-01", "2020-06-01", ""},
        {"2027-12-31", "2027-12-31", ""},
        {"2020-6-1", "2020-06-01", ""},
        {"  2024-02-29 ", "2024-02-29", ""},
        {"1999-01-01", "1999-01-01", ""},
        // Month and day alone stay in the shown year.
        {"06-01", "2025-06-01", ""},
        {"6-1", "2025-06-01", ""},
        {"12-31", "2025-12-31", ""},
        // Days that do not exist are refused, never moved to a neighbour.
        {"2021-02-29", "", "February 2021 has only 28 days."},
        {"02-29", "", "February 2025 has only 28 days."},
        {"2025-04-31", "", "April 2025 has only 30 days."},
        {"2025-13-01", "", "There is no month 13: months run from 1 to 12."},
        {"2025-00-10", "", "There is no month 0"},
        {"2025-06-00", "", "There is no day 0"},
        {"0000-06-01", "", "Type a year from 1000 to 9999."},
        {"0999-12-31", "", "Type a year from 1000 to 9999."},
        {"1000-01-01", "1000-01-01", ""},
        {"9999-12-31", "9999-12-31", ""},
        // A short year and a day-first date are not guessed at.
        {"20-06-01", "", "Type the year with all four digits, as in 2025-08-06."},
        {"01-06-2020", "", "Type the year with all four digits"},
        {"", "", "Type a date, as in 2025-08-06."},
        {"   ", "", "Type a date"},
        {"abc", "",
         "\u201Cabc\u201D is not a date. Type the year, month and day, as in 2025-08-06, or the month "
         "and day, as in 08-06."},
        {"2020", "", "\u201C2020\u201D is not a date."},
        {"2020-06", "", "\u201C2020-06\u201D is not a date."},
        {"2020-06-01-02", "", "\u201C2020-06-01-02\u201D is not a date."},
        {"2020--01", "", "\u201C2020--01\u201D is not a date."},
        {"-06-01", "", "\u201C-06-01\u201D is not a date."},
        {"2020-006-01", "", "\u201C2020-006-01\u201D is not a date."},
        {"2020-06-01x", "", "\u201C2020-06-01x\u201D is not a date."},
        {"2020-+6-01", "", "\u201C2020-+6-01\u201D is not a date."},
        {"2020 06 01", "", "\u201C2020 06 01\u201D is not a date."},
        // Day-first and month-first countries read these differently.
        {"01/06", "", "\u201C01/06\u201D is not a date."},
        {"2020/06/01", "", "\u201C2020/06/01\u201D is not a date."},
        {"01.06.2020", "", "\u201C01.06.2020\u201D is not a date."},
    };
    for (const auto& c : cases) {
        const TypedDate read = readTypedDate(c.typed, shown);
        EXPECT_EQ(read.date, c.date) << '"' << c.typed << '"';
        EXPECT_EQ(read.ok(), std::string(c.problem).empty()) << '"' << c.typed << '"';
        EXPECT_TRUE(read.problem.starts_with(c.problem)) << '"' << c.typed << "\" gave: " << read.problem;
    }
}

TEST(TypedDate, StepsThePartTheCursorStandsIn)
{
    const char* text = "2025-08-06";
    EXPECT_EQ(datePartAt(text, 0), DatePart::Year);
    EXPECT_EQ(datePartAt(text, 4), DatePart::Year);
    EXPECT_EQ(datePartAt(text, 5), DatePart::Month);
    EXPECT_EQ(datePartAt(text, 7), DatePart::Month);
    EXPECT_EQ(datePartAt(text, 8), DatePart::Day);
    EXPECT_EQ(datePartAt(text, 10), DatePart::Day);
    EXPECT_EQ(datePartAt(text, 99), DatePart::Day);

    const struct
    {
        const char* key;
        DatePart part;
        int steps;
        const char* result;
    } steps[] = {
        {"2025-08-06", DatePart::Year, -2, "2023-08-06"},
        {"2024-02-29", DatePart::Year, 1, "2025-02-28"},
        {"2025-01-31", DatePart::Month, 1, "2025-02-28"},
        {"2025-01-15", DatePart::Month, -1, "2024-12-15"},
        {"2025-12-31", DatePart::Day, 1, "2026-01-01"},
        {"9999-06-01", DatePart::Year, 1, "9999-06-01"}, // keys keep four-digit years
        {"1000-01-01", DatePart::Day, -1, "1000-01-01"},
        {"not a key", DatePart::Month, 1, "not a key"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(stepDate(s.key, s.part, s.steps), s.result) << s.key << ' ' << s.steps;
}

} // namespace
} // namespace ht
