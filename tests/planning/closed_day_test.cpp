// A closed day stays as it was closed: a worker added after it, or a change
// of a worker's day length made the day it was closed out, leaves its rows,
// its status and every figure the views show of it.

#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "planning/board_layout.h"
#include "planning/close_out_draft.h"
#include "state/device.h"
#include "workers/roster.h"
#include "workers/timesheet.h"
#include "workers/worker_history.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace ht {
namespace {

// The moment of a local clock time on a local date, so the cases hold in any zone.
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

// The timesheet's line of a date, without the worker's name.
std::string sheetLine(const FarmState& state, const std::string& date)
{
    const std::string csv = timesheetCsv(state, date.substr(0, 8) + "01", date.substr(0, 8) + "31");
    const auto at = csv.find("\r\n" + date + ",");
    if (at == std::string::npos)
        return {};
    const std::string line = csv.substr(at + 2, csv.find("\r\n", at + 2) - at - 2);
    const auto name = line.find(',');
    return line.substr(0, name) + line.substr(line.find(',', name + 1));
}

// A farm built from empty on Mon 4 Jan 2027: Ann and a task, and Mon 28 Dec
// back-filled and closed out the same morning through the close-out.
struct BackFilled
{
    static constexpr const char* today = "2027-01-04";
    static constexpr const char* past = "2026-12-28";

    test::Device device{"dev-closed1", localMillis(today, 8)};

    BackFilled()
    {
        at(8, 0,
           {{"area.added", "a1", Json{{"name", "Orchard"}}},
            {"task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}}},
            {"worker.added", "w1", Json{{"name", "Ann"}}}});
        at(8, 5,
           {{"alloc.planned", "x1",
             Json{{"date", past}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1, 2}}}},
            {"alloc.planned", "x2",
             Json{{"date", today}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1, 2}}}}});
        at(8, 10, closeOutBatch(state(), openCloseOutDraft(state(), past, "w1"), device.clock));
    }
    void at(int hour, int minute, std::vector<EventDraft> drafts)
    {
        device.clock.setMillis(localMillis(today, hour, minute));
        device.clock.setToday(*parseDateKey(today));
        device.store.emit(std::move(drafts));
    }
    const FarmState& state() const { return device.store.state(); }
    BoardRow row(const std::string& date) const
    {
        const PlanningDay day = buildPlanningDay(state(), date, device.clock);
        EXPECT_EQ(day.rows.size(), 1u) << date;
        return day.rows.empty() ? BoardRow{} : day.rows.front();
    }
};

TEST(ClosedDay, KeepsItsFiguresWhenTheDayLengthChangesTheSameDay)
{
    BackFilled farm;
    ASSERT_TRUE(farm.state().closedRows.contains(rowKey(BackFilled::past, "w1")));
    const std::string sheetBefore = sheetLine(farm.state(), BackFilled::past);
    EXPECT_EQ(sheetBefore, "2026-12-28,9,8,0,,,");
    farm.at(9, 0, {dayHoursDraft("w1", 6)});

    // The board: still an 8-hour day, booked to its budget.
    const BoardRow closed = farm.row(BackFilled::past);
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.subLine, "8 h day");
    EXPECT_EQ(closed.totalText, "8 h");
    EXPECT_FALSE(closed.totalOffBudget);
    EXPECT_DOUBLE_EQ(closed.thirds[2].hours, 3.25);
    EXPECT_EQ(closed.blocks.at(0).hoursText, "8 h actual");
    EXPECT_EQ(dayStatus(farm.state(), BackFilled::past, farm.device.clock), DayStatus::Closed);

    // Today's open row takes the change.
    const BoardRow open = farm.row(BackFilled::today);
    EXPECT_EQ(open.subLine, "6 h day · short day");
    EXPECT_EQ(open.totalText, "6 h");

    // The close-out of the closed day, its timesheet line, the history and
    // the roster's day length.
    const CloseOutFigures figures =
        closeOutFigures(farm.state(), openCloseOutDraft(farm.state(), BackFilled::past, "w1"));
    EXPECT_DOUBLE_EQ(figures.figures.budget, 8);
    EXPECT_DOUBLE_EQ(figures.overtime, 0);
    EXPECT_EQ(sheetLine(farm.state(), BackFilled::past), sheetBefore);
    const WorkerHistory history = workerHistory(farm.state(), "w1");
    EXPECT_DOUBLE_EQ(history.total.hours, 8);
    EXPECT_DOUBLE_EQ(dayLengthShown(farm.state(), *farm.state().workers.find("w1"), BackFilled::today), 6);

    // Reopened, and the reopen undone: the undo's close carries no record
    // and keeps the one the row has.
    farm.at(9, 5, {reopenRowDraft(BackFilled::past, "w1")});
    EXPECT_EQ(farm.row(BackFilled::past).subLine, "8 h day");
    ASSERT_EQ(farm.device.store.undo(), std::optional<std::string>("reopen"));
    EXPECT_TRUE(farm.row(BackFilled::past).closed);
    EXPECT_EQ(sheetLine(farm.state(), BackFilled::past), sheetBefore);

    // Reopened to correct it and closed again: the same 8-hour day, and the
    // close-out records it so.
    ASSERT_TRUE(farm.device.store.redo());
    const std::vector<EventDraft> again = closeOutBatch(
        farm.state(), openCloseOutDraft(farm.state(), BackFilled::past, "w1"), farm.device.clock);
    ASSERT_EQ(again.back().type, "day.row_closed");
    EXPECT_EQ(again.back().payload.at("dayHours"), nullptr);
    EXPECT_EQ(again.back().payload.at("normalDay").at("end"), "16:00");
    farm.at(9, 10, again);
    EXPECT_EQ(farm.row(BackFilled::past).subLine, "8 h day");
    EXPECT_EQ(sheetLine(farm.state(), BackFilled::past), sheetBefore);
}

// A worker added today has no row on the days before: the days closed
// before stay closed, their week strip green.
TEST(ClosedDay, StaysClosedWhenAWorkerIsAddedLater)
{
    BackFilled farm;
    farm.at(9, 0, {*addWorkerDraft("Ben", farm.device.clock)});
    const PlanningDay past = buildPlanningDay(farm.state(), BackFilled::past, farm.device.clock);
    EXPECT_EQ(past.status, DayStatus::Closed);
    EXPECT_EQ(past.statusLabel, "Closed");
    EXPECT_EQ(past.rows.size(), 1u);
    EXPECT_EQ(past.footer.closedText, "1/1 closed out");
    EXPECT_EQ(past.week[0].dot, DayDot::Closed); // Mon 28 Dec
    // The days of that week nobody was on the roster await nothing.
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(past.week[std::size_t(i)].dot, DayDot::None) << past.week[std::size_t(i)].date;

    const PlanningDay today = buildPlanningDay(farm.state(), BackFilled::today, farm.device.clock);
    EXPECT_EQ(today.rows.size(), 2u);
    EXPECT_EQ(today.rows[1].name, "Ben");
    EXPECT_EQ(today.rows[1].button, RowButton::CloseOut);
}

} // namespace
} // namespace ht
