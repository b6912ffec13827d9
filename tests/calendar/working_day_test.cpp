/*
 * Pins down the arithmetic of a working day: clock texts and minutes, rounding to hundredths, the
 * thirds of the normal day, and the hours a worker is on site, in budget and on break. The cases
 * mostly sit in tables run by one loop, with the row named on failure. The default day's thirds of
 * 2.5, 2.25 and 3.25 hours are the basis for shortened days, attendance marks and sums over chosen
 * thirds. The last test alone needs a farm state.
 */
#include "calendar/working_day.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace ht {
namespace {

TEST(WorkingDay, ClockTextsAndMinutes)
{
    EXPECT_EQ(clockToMinutes("07:00"), 420);
    EXPECT_EQ(clockToMinutes("12:45"), 765);
    // Malformed texts read as numbers where they can, never as NaN.
    EXPECT_EQ(clockToMinutes(""), 0);
    EXPECT_EQ(clockToMinutes("ab:cd"), 0);
    // With no colon the number counts as whole hours: 9 × 60 = 540.
    EXPECT_EQ(clockToMinutes("9"), 540);

    // Minutes are rounded before they are split into hours, so 779.7 becomes 780 and then 13:00,
    // never 12:60. The end of the day does not wrap: 1439.6 gives 24:00, a text isClockText
    // refuses.
    const struct
    {
        double minutes;
        const char* clock;
    } cases[] = {
        {615, "10:15"},
        {779.7, "13:00"},
        {599.7, "10:00"},
        {599.4, "09:59"},
        {0, "00:00"},
        {420.5, "07:01"},
        {1439.6, "24:00"},
        // Just under a half: adding 0.5 first would round the sum up to 1.
        {0.49999999999999994, "00:00"},
        {-0.5, "00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minutesToClock(c.minutes), c.clock) << c.minutes;

    EXPECT_TRUE(isClockText("07:00"));
    EXPECT_TRUE(isClockText("23:59"));
    for (const char* bad : {"", "7:00", "24:00", "07:60", "07-00", "07:0a", "007:00"})
        EXPECT_FALSE(isClockText(bad)) << bad;
}

TEST(WorkingDay, RoundingAndFormatting)
{
    // Halves go up, not away from zero: -0.015 is -1.5 hundredths and becomes -1, while -0.0051 is
    // -0.51 and becomes -1 as the nearest.
    const struct
    {
        double in;
        double rounded;
    } rounding[] = {
        {2.675, 2.68},
        {0.005, 0.01},
        {1.234, 1.23},
        {-1.005, -1},
        {8, 8},
        // Just under a half cent: must not be pushed up by an intermediate sum.
        {0.004999999999999999, 0},
        // value × 100 is an odd integer above 2^52, where adding 0.5 rounds to even.
        {45035996273704.97, 45035996273704.97},
        {-0.015, -0.01},
        {-0.0051, -0.01},
    };
    // Exact comparison: a cent off at large values is within a few ulps.
    for (const auto& c : rounding)
        EXPECT_EQ(round2(c.in), c.rounded) << c.in;
    // A negative half-way value rounds up to zero and keeps its sign.
    for (const double negative : {-0.005, -0.004, -0.0})
        EXPECT_TRUE(round2(negative) == 0 && std::signbit(round2(negative))) << negative;
    EXPECT_FALSE(std::signbit(round2(0.004)));

    // Two decimals at most, without trailing zeros: 3.999 rounds to 4.00 and shows as 4. The sign
    // of a negative zero, which round2 keeps, must not reach the text.
    const struct
    {
        double hours;
        const char* text;
    } formatting[] = {
        {8, "8"},       {7.5, "7.5"},    {7.25, "7.25"}, {0.1, "0.1"}, {1.234, "1.23"},
        {3.999, "4"},   {2.675, "2.68"}, {0, "0"},       {-0.0, "0"},  {-0.001, "0"},
        {-1.5, "-1.5"}, {12.1, "12.1"},  {0.05, "0.05"}, {100, "100"},
    };
    for (const auto& c : formatting)
        EXPECT_EQ(formatHours(c.hours), c.text) << c.hours;
}

TEST(WorkingDay, DefaultNormalDay)
{
    // The gaps between the thirds are the breaks: 15 minutes of tea and 45 of lunch, together the
    // 1 hour between 9 on site and 8 worked.
    const Thirds thirds = dayThirds(defaultNormalDay);
    const Third expected[] = {
        {0, "07:00", "09:30", "Start → tea", 2.5},
        {1, "09:45", "12:00", "Tea → lunch", 2.25},
        {2, "12:45", "16:00", "Lunch → end", 3.25},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(thirds[i], expected[i]);
    EXPECT_EQ(normalDayHours(defaultNormalDay), 8);
    // No worker and no mark means the full normal day. The breaks come before the budget here,
    // unlike in the table of marks below.
    EXPECT_EQ(dayFigures(defaultNormalDay, nullptr, nullptr), (DayFigures{9, 1, 8, std::nullopt}));

    // A stretch that ends before it starts counts no hours.
    NormalDay odd;
    odd.teaStart = "06:00";
    // Counted as it stands, this stretch would be -1 hour; held at 0, it leaves 2.25 + 3.25 = 5.5
    // for the day.
    EXPECT_EQ(dayThirds(odd)[0].hours, 0);
    EXPECT_EQ(normalDayHours(odd), 5.5);
}

TEST(WorkingDay, WorkerDayLengthCutsLaterThirds)
{
    // The day length is used up from the first third on: 3 hours fill 2.5, leave 0.5 for the
    // second (09:45 to 10:15) and nothing for the last, which then ends where it starts. No length
    // means the normal day, whereas 0 is a real length.
    const struct
    {
        std::optional<double> dayHours;
        double hours[3];
        const char* ends[3];
    } cases[] = {
        {std::nullopt, {2.5, 2.25, 3.25}, {"09:30", "12:00", "16:00"}},
        {5, {2.5, 2.25, 0.25}, {"09:30", "12:00", "13:00"}},
        {3, {2.5, 0.5, 0}, {"09:30", "10:15", "12:45"}},
        {0, {0, 0, 0}, {"07:00", "09:45", "12:45"}},
        {10, {2.5, 2.25, 3.25}, {"09:30", "12:00", "16:00"}},
    };
    for (const auto& c : cases) {
        const Worker worker{"wrk-1", "A", false, c.dayHours};
        const Thirds thirds = workerThirds(defaultNormalDay, &worker);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(thirds[i].hours, c.hours[i]) << c.dayHours.value_or(-1) << " third " << i;
            EXPECT_EQ(thirds[i].end, c.ends[i]) << c.dayHours.value_or(-1) << " third " << i;
            EXPECT_EQ(thirds[i].start, dayThirds(defaultNormalDay)[i].start);
        }
    }
}

TEST(WorkingDay, DayFiguresForMarksAndDayLengths)
{
    // A partial mark counts time on site from the day's start, breaks included: 5.5 hours run to
    // 12:30 and hold 0.75 of break, leaving 4.75. A day length counts work only, so 5 hours need 6
    // on site. With both, the earlier end wins.
    const struct
    {
        const char* name;
        std::optional<double> dayHours;
        std::optional<AttendanceMark> mark;
        double onSite, budget, breaks;
        std::optional<std::string> leftAt;
    } cases[] = {
        {"partial 4", {}, AttendanceMark{"partial", 4, {}}, 4, 3.75, 0.25, "11:00"},
        {"partial 2.6 in tea", {}, AttendanceMark{"partial", 2.6, {}}, 2.6, 2.5, 0.1, "09:36"},
        {"partial 0", {}, AttendanceMark{"partial", 0, {}}, 0, 0, 0, "07:00"},
        {"partial without hours", {}, AttendanceMark{"partial", {}, {}}, 0, 0, 0, "07:00"},
        {"partial beyond the day", {}, AttendanceMark{"partial", 12, {}}, 9, 8, 1, "16:00"},
        {"partial 5.5 in lunch", {}, AttendanceMark{"partial", 5.5, {}}, 5.5, 4.75, 0.75, "12:30"},
        {"partial 5.75 at lunch end", {}, AttendanceMark{"partial", 5.75, {}}, 5.75, 4.75, 1, "12:45"},
        {"sick", {}, AttendanceMark{"sick", {}, "Phoned in"}, 0, 0, 0, {}},
        {"vacation, short day", 5, AttendanceMark{"vacation", 3, {}}, 0, 0, 0, {}},
        {"no show", {}, AttendanceMark{"no_show", {}, {}}, 0, 0, 0, {}},
        {"day length 5", 5, {}, 6, 5, 1, {}},
        {"day length 3", 3, {}, 3.25, 3, 0.25, {}},
        {"day length 0", 0, {}, 0, 0, 0, {}},
        {"day length 10", 10, {}, 9, 8, 1, {}},
        {"day length 5, partial 4", 5, AttendanceMark{"partial", 4, {}}, 4, 3.75, 0.25, "11:00"},
        {"day length 5, partial 8", 5, AttendanceMark{"partial", 8, {}}, 6, 5, 1, "13:00"},
    };
    for (const auto& c : cases) {
        const Worker worker{"wrk-1", "A", false, c.dayHours};
        const DayFigures f = dayFigures(defaultNormalDay, &worker, c.mark ? &*c.mark : nullptr);
        EXPECT_NEAR(f.onSite, c.onSite, 1e-9) << c.name;
        EXPECT_NEAR(f.budget, c.budget, 1e-9) << c.name;
        EXPECT_NEAR(f.breaks, c.breaks, 1e-9) << c.name;
        EXPECT_EQ(f.leftAt, c.leftAt) << c.name;
    }
}

TEST(WorkingDay, ThirdsHoursUsesTheWorkersOwnDay)
{
    FarmState state = emptyFarmState();
    state.workers.set("wrk-short", Worker{"wrk-short", "Short", false, 5});
    state.workerOrder.push_back("wrk-short");

    // An unknown worker gets the normal day. Thirds outside 0 to 2 add nothing, and a repeated
    // third counts each time: twice 2.5 is 5.
    const struct
    {
        const char* worker;
        std::vector<int> thirds;
        double hours;
    } cases[] = {
        {"wrk-short", {0, 1, 2}, 5}, {"wrk-short", {2}, 0.25}, {"wrk-missing", {0, 1, 2}, 8},
        {"wrk-missing", {2}, 3.25},  {"wrk-missing", {}, 0},   {"wrk-missing", {3, -1}, 0},
        {"wrk-missing", {0, 0}, 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(thirdsHours(state, c.worker, "2026-07-27", c.thirds), c.hours)
            << c.worker << " " << c.thirds.size();
}

} // namespace
} // namespace ht
