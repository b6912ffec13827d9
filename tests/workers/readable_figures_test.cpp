// The texts a person reads take the number style; the timesheet file does not.
#include "planning/attendance.h"
#include "support/number_style_scope.h"
#include "sync/held_notice.h"
#include "workers/roster.h"
#include "workers/settings_data.h"
#include "workers/timesheet.h"
#include "workers/worker_history.h"
#include "workers/workers_fixture.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

using test::FarmBuilder;

// Ann has 1,234.5 h over two days and a partial day of 4.5 h on site.
FarmState bigFarm()
{
    // The two bookings sum to 1226 + 8.5 = 1234.5 h, which is large enough to need a thousands
    // separator and has a fraction to need a decimal mark, so one figure exercises both.
    FarmBuilder f;
    f.worker("w1", "Ann Dube").worker("w2", "Ben Kaya");
    f.area("o", "Orchard").task("t", "Prune", "o");
    f.booked("a1", "2026-07-01", "w1", "t", 1226).booked("a2", "2026-07-02", "w1", "t", 8.5);
    f.apply("day.row_closed", "2026-07-01/w1").apply("day.row_closed", "2026-07-02/w1");
    // The partial day lands on a third date with no booking, so its 4.5 h would show up in the
    // totals or the day count if attendance were mixed into worked time.
    f.apply("attendance.marked", "2026-07-03/w1", {{"kind", "partial"}, {"hours", 4.5}});
    return f.s;
}

TEST(ReadableFigures, WorkersTextsAreWrittenInTheNumberStyle)
{
    const FarmState farm = bigFarm();
    const ActualTotalsMap totals = workerTotals(farm);
    // The scope object lives until the test body ends, so each text below is produced under the
    // German style, while the farm and its totals were built before it.
    testing::NumberStyleScope german(testing::germanFigures);
    EXPECT_EQ(workersSubtitle(farm, WorkersSelection::all(), totals, "2026-07-06"),
              "2 on the roster · 1.234,5 h recorded");
    EXPECT_EQ(workersSubtitle(farm, WorkersSelection::worker("w1"), totals, "2026-07-06"),
              "1.234,5 h over 2 days · last worked Thu 2 Jul");
    EXPECT_EQ(eventCountChip(1079, "dev-x1"), "1.079 events · device dev-x1");
    EXPECT_EQ(exportedMessage(12345), "Exported 12.345 events.");
    EXPECT_EQ(
        restoreMessage(1500, 2),
        "Restored: 1.500 new events merged, 2 lines ignored. Restoring the same file again changes nothing.");

    // Key and value are joined into one string per stat so that a single comparison pins wording,
    // figures and order. The partial day has its own entry, and days worked stays at 2.
    std::vector<std::string> stats;
    for (const HistoryStat& stat : historyStats(workerHistory(farm, "w1")))
        stats.push_back(stat.key + " " + stat.value);
    EXPECT_EQ(stats,
              (std::vector<std::string>{"Hours 1.234,5", "Days worked 2", "Areas 1", "partial day 1"}));

    const std::array<ThirdPreview, 3> thirds = thirdsPreview(defaultNormalDay);
    // 09:45 to 12:00 is 2 h 15 min, hence 2,25: the style changes the hours figure and leaves the
    // clock times alone.
    EXPECT_EQ(thirds[1].line, "09:45\u201312:00 \u00b7 2,25 h");
    EXPECT_EQ(normalDayLine(defaultNormalDay), "Normal day = 8 working hours.");
    EXPECT_EQ(attendanceLabel("partial", 4.5), "Partial day \u2014 4,5 h on site");
    // The offset is in milliseconds: 3 * 3'600'000 reads as 3 hours ahead.
    const std::optional<HeldNotice> held = heldNotice({{"dev-packsh", 1500, 3 * 3'600'000}}, {}, 0);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->text, "The clock of dev-packsh is 3 hours ahead: 1.500 of its changes wait until then.");
}

TEST(ReadableFigures, TheTimesheetFileKeepsThePlainFormWhateverTheStyle)
{
    const FarmState farm = bigFarm();
    // Taken before any scope exists, so this is the baseline that both styles are compared with.
    const std::string plain = timesheetCsv(farm, "2026-07-01", "2026-07-31");
    // The commas on both sides pin a whole CSV field; a grouped 1,226 or a decimal comma in 8,5
    // would split it into two columns.
    EXPECT_NE(plain.find(",1226,"), std::string::npos) << plain;
    EXPECT_NE(plain.find(",8.5,"), std::string::npos) << plain;
    for (const NumberStyle& style : {testing::englishFigures, testing::germanFigures}) {
        testing::NumberStyleScope scope(style);
        EXPECT_EQ(timesheetCsv(farm, "2026-07-01", "2026-07-31"), plain);
    }
}

} // namespace
} // namespace ht
