#include "report/timesheet.h"
#include "workers/workers_fixture.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::FarmBuilder;

// Two workers in a July: a full day with overtime, a partial day with a
// note, a sick day never closed out, a closed day with nothing booked, and
// days outside the period that must not show. Cy has nothing and gets no rows.
FarmState julyFarm()
{
    FarmBuilder f;
    f.worker("w1", "Lee, \"Red\" Ann").worker("w2", "Ben").worker("w3", "Cy");
    f.area("o", "Orchard").task("prune", "Prune", "o").task("pick", "Pick", "o");
    f.booked("a1", "2026-07-01", "w1", "prune", 6).booked("a2", "2026-07-01", "w1", "pick", 2.5);
    f.apply("day.row_closed", "2026-07-01/w1");
    f.apply("attendance.marked", "2026-07-02/w1",
            {{"kind", "partial"}, {"hours", 4}, {"note", "dentist, back at 11"}});
    f.booked("a3", "2026-07-02", "w1", "prune", 3.75).apply("day.row_closed", "2026-07-02/w1");
    f.mark("2026-07-03", "w1", "sick");
    f.booked("a4", "2026-07-04", "w1", "pick", 0).apply("day.row_closed", "2026-07-04/w1");
    f.booked("b1", "2026-07-10", "w2", "o", 8).apply("day.row_closed", "2026-07-10/w2");
    // Outside the period on both sides.
    f.booked("a0", "2026-06-30", "w1", "prune", 8).apply("day.row_closed", "2026-06-30/w1");
    f.booked("b2", "2026-08-01", "w2", "o", 8).mark("2026-08-03", "w3", "vacation");
    return f.s;
}

TEST(Timesheet, MonthOfTwoWorkersMatchesTheExpectedFile)
{
    const std::string expected =
        "\xEF\xBB\xBF"
        "Date,Worker,On site (h),Booked (h),Overtime (h),Absence,Absence (h),Note\r\n"
        "2026-07-01,\"Lee, \"\"Red\"\" Ann\",9,8.5,0.5,,,\r\n"
        "2026-07-02,\"Lee, \"\"Red\"\" Ann\",4,3.75,0,partial day,4.25,"
        "\"dentist, back at 11\"\r\n"
        "2026-07-03,\"Lee, \"\"Red\"\" Ann\",0,0,0,sick,8,\r\n"
        "2026-07-04,\"Lee, \"\"Red\"\" Ann\",9,0,0,,,\r\n"
        "Total,\"Lee, \"\"Red\"\" Ann\",22,12.25,0.5,,12.25,\r\n"
        "2026-07-10,Ben,9,8,0,,,\r\n"
        "Total,Ben,9,8,0,,0,\r\n";
    EXPECT_EQ(timesheetCsv(julyFarm(), "2026-07-01", "2026-07-31"), expected);
}

TEST(Timesheet, ShortWorkerDayAndOvertimeFollowTheWorkersOwnBudget)
{
    // A 5-hour worker is on site 6 hours (both breaks fall inside) and books
    // 6: one hour over. A vacation day takes off the worker's own 5 hours.
    FarmBuilder f;
    f.worker("w1", "Dee").apply("worker.day_hours", "w1", {{"hours", 5}});
    f.area("o", "Orchard");
    f.booked("a1", "2026-07-01", "w1", "o", 6).apply("day.row_closed", "2026-07-01/w1");
    f.mark("2026-07-02", "w1", "vacation");
    EXPECT_EQ(timesheetCsv(f.s, "2026-07-01", "2026-07-02"),
              "\xEF\xBB\xBF"
              "Date,Worker,On site (h),Booked (h),Overtime (h),Absence,Absence (h),Note\r\n"
              "2026-07-01,Dee,6,6,1,,,\r\n"
              "2026-07-02,Dee,0,0,0,vacation,5,\r\n"
              "Total,Dee,6,6,1,,5,\r\n");
}

TEST(Timesheet, FieldsAreQuotedOnlyWhenTheyNeedIt)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Ann", "Ann"},
        {"", ""},
        {"O'Hara", "O'Hara"},
        {"Hay, Ann", "\"Hay, Ann\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"Zoë", "Zoë"},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(csvField(text), field) << text;
    EXPECT_EQ(timesheetFileName("2026-07-01"), "harrowtally-timesheet-2026-07.csv");
}

} // namespace
} // namespace ht
