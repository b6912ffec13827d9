#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event.h"
#include "state/device.h"
#include "state/state_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The close-out of a row as it records what the row stood on.
EventDraft closedOn(const FarmState& state, const std::string& worker, const std::string& date)
{
    const DayBudget b = budgetOn(state, state.workers.find(worker), date);
    return EventDraft("day.row_closed", rowKey(date, worker),
                      Json{{"dayHours", b.dayHours ? Json(*b.dayHours) : Json(nullptr)},
                           {"normalDay", normalDayJson(b.normalDay)}});
}

// A change applies to the day it is made on, so a day closed out that same
// day (a back-filled day, today's) would take it: the close-out's record
// keeps the day as it was closed, through a reopen, a redo's bare close
// and a restart; a row not closed out takes the change.
TEST(DayBudget, AClosedRowKeepsTheBudgetItWasClosedWith)
{
    History h;
    h.at("2026-12-17", 17, 0, {closedOn(h.state(), "ann", "2026-12-17")});
    h.at("2026-12-17", 17, 5,
         {dayHours("ann", 4),
          dayHours("ben", 6),
          {"settings.normal_day", "settings", Json{{"end", "14:00"}}}});
    const Worker* ann = h.state().workers.find("ann");
    EXPECT_DOUBLE_EQ(budget(h.state(), "ann", "2026-12-17"), 5);
    EXPECT_EQ(budgetOn(h.state(), ann, "2026-12-17").normalDay.end, "15:00");
    EXPECT_EQ(budgetOn(h.state(), ann, "2026-12-17").thirds()[2].end, "13:00");
    EXPECT_DOUBLE_EQ(budget(h.state(), "ben", "2026-12-17"), 6) << "not closed out: the change counts";
    EXPECT_EQ(budgetInForce(h.state(), ann, "2026-12-17").dayHours, 4) << "what the roster shows";

    const auto annOn17 = [&] { return budget(h.state(), "ann", "2026-12-17"); };
    h.at("2026-12-18", 9, 0, {{"day.row_reopened", rowKey("2026-12-17", "ann")}});
    EXPECT_DOUBLE_EQ(annOn17(), 5) << "reopened to correct it";
    h.at("2026-12-18", 9, 1, {{"day.row_closed", rowKey("2026-12-17", "ann")}});
    EXPECT_DOUBLE_EQ(annOn17(), 5) << "closed again without a record, as a redo does";

    const std::optional<FarmState> decoded = decodeFarmState(encodeFarmState(h.state()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, h.state());
    EXPECT_DOUBLE_EQ(budget(*decoded, "ann", "2026-12-17"), 5);
    EXPECT_EQ(decoded->workers.find("ben")->addedAt, localMillis("2026-12-01", 8, 5));
}

// A record from another device may be short of a part or malformed: that
// part follows the rule of the date, and no figure becomes NaN.
TEST(DayBudget, WhatARecordLacksFollowsTheRule)
{
    const Json clocks = normalDayJson(NormalDay{"06:00", "08:30", "08:45", "11:00", "11:30", "15:00"});
    Json noEnd = clocks;
    noEnd.erase("end");
    Json oddEnd = clocks;
    oddEnd["end"] = "3 pm";
    const struct
    {
        const char* what;
        Json payload;
        double budget;
        const char* end;
    } cases[] = {
        {"all recorded", Json{{"dayHours", 5}, {"normalDay", clocks}}, 5, "15:00"},
        {"the normal day", Json{{"dayHours", nullptr}, {"normalDay", clocks}}, 8.25, "15:00"},
        {"no normal day", Json{{"dayHours", 5}}, 5, "16:00"},
        {"a normal day without its end", Json{{"dayHours", nullptr}, {"normalDay", noEnd}}, 8, "16:00"},
        {"a normal day ending at no clock time", Json{{"normalDay", oddEnd}}, 6.5, "16:00"},
        {"a day length that is no number", Json{{"dayHours", "5"}, {"normalDay", clocks}}, 6.5, "15:00"},
        {"nothing", Json::object(), 6.5, "16:00"},
    };
    for (const auto& c : cases) {
        History h;
        h.at("2026-12-11", 17, 0, {{"day.row_closed", rowKey("2026-12-11", "ann"), c.payload}});
        const DayBudget b = budgetOn(h.state(), h.state().workers.find("ann"), "2026-12-11");
        const DayFigures f = b.figures(nullptr);
        EXPECT_DOUBLE_EQ(f.budget, c.budget) << c.what;
        EXPECT_EQ(b.normalDay.end, c.end) << c.what;
        EXPECT_TRUE(std::isfinite(f.onSite) && std::isfinite(f.breaks)) << c.what;
    }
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
