#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event.h"
#include "state/device.h"
#include "state/state_snapshot.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace ht {
namespace {

// The moment of a local clock time on a local date, as the stamps of a
// change made then carry it; local, so the cases hold in any time zone.
std::int64_t localMillis(const std::string& date, int hour, int minute = 0)
{
    std::tm tm{};
    tm.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(date.substr(8, 2));
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::int64_t(std::mktime(&tm)) * 1000;
}

EventDraft dayHours(const std::string& worker, std::optional<double> hours)
{
    return EventDraft("worker.day_hours", worker, hours ? Json{{"hours", *hours}} : Json::object());
}

double budget(const FarmState& state, const std::string& worker, const std::string& date)
{
    return budgetOn(state, state.workers.find(worker), date).figures(nullptr).budget;
}

// One device on which the farm's history is made day by day: Ann's day
// length changes twice on 10 December and once late on the 15th, the
// normal day ends an hour earlier from the 12th, Ben keeps the normal day.
struct History
{
    test::Device device{"dev-aaaaa1", localMillis("2026-12-01", 8)};

    void at(const std::string& date, int hour, int minute, std::vector<EventDraft> drafts)
    {
        device.clock.setMillis(localMillis(date, hour, minute));
        device.store.emit(std::move(drafts));
    }

    History()
    {
        at("2026-12-01", 8, 0, {{"worker.added", "ann", Json{{"name", "Ann"}}}});
        at("2026-12-01", 8, 5, {{"worker.added", "ben", Json{{"name", "Ben"}}}});
        at("2026-12-10", 10, 0, {dayHours("ann", 6)});
        at("2026-12-10", 15, 0, {dayHours("ann", 6.5)});
        at("2026-12-12", 0, 10, {{"settings.normal_day", "settings", Json{{"end", "15:00"}}}});
        at("2026-12-15", 23, 30, {dayHours("ann", 5)});
    }
    const FarmState& state() const { return device.store.state(); }
};

TEST(DayBudget, EachDateCountsAgainstTheBudgetInForceThatDay)
{
    const History h;
    struct Case
    {
        const char* date;
        double ann;
        double ben;
        const char* why;
    };
    const Case cases[] = {
        {"2026-11-20", 8, 8, "before anything was recorded: the first day's values"},
        {"2026-12-09", 8, 8, "the day before the first change"},
        {"2026-12-10", 6.5, 8, "a change applies to the day it was made on; the day's last wins"},
        {"2026-12-11", 6.5, 8, "the day after"},
        {"2026-12-12", 6.5, 7, "the normal day changed shortly after midnight: Ben's day is shorter"},
        {"2026-12-14", 6.5, 7, "the day before the late change"},
        {"2026-12-15", 5, 7, "a change at 23:30 belongs to its own date"},
        {"2026-12-31", 5, 7, "every later day"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(budget(h.state(), "ann", c.date), c.ann) << c.date << ": " << c.why;
        EXPECT_DOUBLE_EQ(budget(h.state(), "ben", c.date), c.ben) << c.date << ": " << c.why;
    }
    EXPECT_EQ(normalDayOn(h.state(), "2026-12-11").end, "16:00");
    EXPECT_EQ(normalDayOn(h.state(), "2026-12-12").end, "15:00");
    // The latest values stay what the roster and settings show.
    EXPECT_EQ(h.state().workers.find("ann")->dayHours, 5);
    EXPECT_EQ(h.state().normalDay.end, "15:00");
}

TEST(DayBudget, TheThirdsOfAPastDayAreThoseOfItsOwnBudget)
{
    const History h;
    const Thirds before = budgetOn(h.state(), h.state().workers.find("ann"), "2026-12-09").thirds();
    const Thirds after = budgetOn(h.state(), h.state().workers.find("ann"), "2026-12-16").thirds();
    EXPECT_EQ(before[2].end, "16:00");
    EXPECT_DOUBLE_EQ(before[2].hours, 3.25);
    // 5 hours: 2.5, 2.25 and 0.25, the last third ending at 13:00.
    EXPECT_EQ(after[2].end, "13:00");
    EXPECT_DOUBLE_EQ(after[2].hours, 0.25);
    EXPECT_DOUBLE_EQ(thirdsHours(h.state(), "ann", "2026-12-09", {2}), 3.25);
    EXPECT_DOUBLE_EQ(thirdsHours(h.state(), "ann", "2026-12-16", {2}), 0.25);
}

TEST(DayBudget, AChangeMergedFromAnotherDeviceTakesItsOwnDate)
{
    History h;
    // Another device, on the 11th, gives Ann 4 hours; the first device
    // takes its file in on the 16th.
    test::Device other("dev-bbbbb2", localMillis("2026-12-11", 9));
    other.store.emit({dayHours("ann", 4)});
    h.device.clock.setMillis(localMillis("2026-12-16", 9));
    h.device.log.importJsonl(other.log.exportJsonl());

    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-10"), 6.5);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-11"), 4);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-14"), 4);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-15"), 5);
    EXPECT_EQ(h.state().workers.find("ann")->dayHours, 5);
}

TEST(DayBudget, TakingAChangeBackIsAChangeOfItsOwnDay)
{
    // A change has no undo step of its own; taking it back sets the earlier
    // value again, and that applies from the day it is done: the days the
    // change stood for keep it, as they were paid.
    History h;
    h.at("2026-12-17", 9, 0, {dayHours("ben", 4)});
    h.at("2026-12-17", 9, 1, {dayHours("ben", std::nullopt)});
    h.at("2026-12-18", 9, 0, {dayHours("ben", 6)});
    h.at("2026-12-21", 9, 0, {dayHours("ben", std::nullopt)});
    EXPECT_DOUBLE_EQ(budget(h.state(), "ben", "2026-12-17"), 7) << "taken back the same day: never stood";
    EXPECT_DOUBLE_EQ(budget(h.state(), "ben", "2026-12-18"), 6);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ben", "2026-12-20"), 6);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ben", "2026-12-21"), 7);
}

TEST(DayBudget, AWorkerAddedAgainKeepsTheBudgetsOfPastDays)
{
    History h;
    h.at("2026-12-20", 9, 0, {{"worker.added", "ann", Json{{"name", "Ann B."}}}});
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-11"), 6.5);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-19"), 5);
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-20"), 7);
}

TEST(DayBudget, TheSavedFoldKeepsTheHistory)
{
    const History h;
    const std::optional<FarmState> decoded = decodeFarmState(encodeFarmState(h.state()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, h.state());
    EXPECT_DOUBLE_EQ(budget(*decoded, "ann", "2026-12-11"), 6.5);
    EXPECT_DOUBLE_EQ(budget(*decoded, "ben", "2026-12-11"), 8);
}

TEST(DayBudget, LocalDateOfAStampIsTheDateOnTheLocalCalendar)
{
    EXPECT_EQ(localDateKey(localMillis("2026-12-15", 23, 59)), "2026-12-15");
    EXPECT_EQ(localDateKey(localMillis("2026-12-16", 0, 0)), "2026-12-16");
    EXPECT_EQ(stampMillis(formatStamp(localMillis("2026-12-16", 0, 0), 3, "dev-x-y")),
              localMillis("2026-12-16", 0, 0));
    EXPECT_EQ(stampMillis("not a stamp"), std::nullopt);
}

} // namespace
} // namespace ht
