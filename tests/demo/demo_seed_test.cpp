#include "demo/demo_seed.h"

#include "areas/area_tree.h"
#include "calendar/calendar.h"
#include "calendar/working_day.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "planning/board_layout.h"
#include "state/device.h"
#include "workers/roster.h"
#include "workers/timesheet.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace ht {
namespace {

using namespace std::chrono;

// Each clock is given its date separately, so this one instant serves for the 4th as well as the
// 7th of June.
constexpr std::int64_t someMillis = 1'749'000'000'000;

// Applies the drafts in their given order without a log, so no stamps or sequence numbers play a
// part in the plan tests.
FarmState fold(const std::vector<EventDraft>& drafts)
{
    FarmState state = emptyFarmState();
    for (const EventDraft& draft : drafts)
        applyEvent(state, draft.type, draft.entityId, draft.payload);
    return state;
}

// The id must belong to a worker of this state, since the result of find is used directly.
std::string workerName(const FarmState& state, std::string_view id)
{
    return state.workers.find(id)->name;
}

// The farm with every id replaced by what it names, so two seeds compare.
struct Plan
{
    std::vector<std::tuple<std::string, std::string, std::string, std::vector<int>, std::optional<double>,
                           std::optional<std::string>>>
        allocations;
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> marks;
    std::vector<std::string> closedRows;
    // Lists are compared by position, so two plans are equal only if both states also yield their
    // entries in the same order, whatever the ids are.
    bool operator==(const Plan&) const = default;
};

// A row key joins a date and a worker id; only the id is swapped for the name, so the date still
// tells rows of one worker apart.
std::string rowByName(const FarmState& state, const std::string& key)
{
    return std::string(rowKeyDate(key)) + "/" + workerName(state, rowKeyWorker(key));
}

Plan planOf(const FarmState& state)
{
    Plan plan;
    for (const auto& [id, a] : state.allocations)
        plan.allocations.emplace_back(a.date, workerName(state, a.workerId), pathLabel(state, a.nodeId),
                                      a.thirds, a.actual, a.disposition);
    for (const auto& [key, mark] : state.attendance)
        plan.marks.emplace_back(rowByName(state, key), mark.kind, mark.note);
    for (const auto& [key, closed] : state.closedRows)
        plan.closedRows.push_back(rowByName(state, key));
    return plan;
}

TEST(DemoSeed, SeededRandomDraws)
{
    // The call operator and next() draw from the same sequence, so the third value follows on from
    // the first two and the order of these lines matters.
    SeededRandom r = seededRandom(demoSeed);
    EXPECT_NEAR(r(), 0.33038, 1e-5);
    EXPECT_NEAR(r(), 0.59311, 1e-5);
    EXPECT_NEAR(r.next(), 0.88476, 1e-5);
    // The state wraps at 2^32 and every draw stays in [0, 1).
    SeededRandom zero(0);
    // From a state of 0 the first step leaves just its added constant; divided by 2^32 that is
    // about 0.236.
    EXPECT_DOUBLE_EQ(zero.next(), 1013904223 / 4294967296.0);
    SeededRandom top(0xFFFFFFFFu);
    const double draw = top.next();
    EXPECT_GE(draw, 0);
    EXPECT_LT(draw, 1);
}

TEST(DemoSeed, FarmSetUp)
{
    const FixedClock clock(someMillis, 2025y / June / 4d);
    const std::vector<EventDraft> drafts = demoFarmDrafts(clock);
    EXPECT_EQ(drafts.front().type, "settings.normal_day");
    const FarmState state = fold(drafts);

    EXPECT_EQ(state.normalDay, defaultNormalDay);
    std::size_t areas = 0, tasks = 0;
    // The conditional picks the counter itself, so one of the two is raised; any kind other than
    // area counts as a task.
    for (const auto& [id, node] : state.nodes)
        (node.kind == "area" ? areas : tasks) += 1;
    EXPECT_EQ(areas, 9u);
    EXPECT_EQ(tasks, 19u);
    ASSERT_TRUE(state.defaultAreaId);
    EXPECT_EQ(pathLabel(state, *state.defaultAreaId), "Farm general");
    EXPECT_EQ(pathLabel(state, state.nodeOrder[2]), "Greenhouses – Greenhouse 1");
    EXPECT_EQ(pathLabel(state, state.nodeOrder.back()), "Farm general – Yard tidy");

    ASSERT_EQ(state.workerOrder.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        const Worker& w = *state.workers.find(state.workerOrder[i]);
        EXPECT_EQ(w.name, demoWorkerNames[i]);
        // The eleventh worker alone has a day length of their own; the booking test below relies
        // on the same index.
        EXPECT_EQ(w.dayHours, i == 10 ? std::optional<double>(5) : std::nullopt) << w.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(w.id.rfind("wrk-", 0), 0u);
    }
}

TEST(DemoSeed, WeekdayWindow)
{
    const FixedClock clock(someMillis, 2025y / June / 4d); // a Wednesday
    const FarmState state = fold(demoFarmDrafts(clock));
    const std::string today = "2025-06-04", previous = "2025-06-03";

    std::set<std::string> dates;
    for (const auto& [id, a] : state.allocations)
        dates.insert(a.date);
    EXPECT_EQ(dates.size(), 16u);
    EXPECT_EQ(*dates.begin(), "2025-05-14");
    EXPECT_EQ(*dates.rbegin(), today);
    for (const std::string& date : dates)
        EXPECT_FALSE(isWeekend(date)) << date;

    // Today: the first six workers are planned, nothing is booked.
    std::set<std::string> plannedToday;
    for (const Allocation* a : allocationsOnDate(state, today)) {
        plannedToday.insert(a->workerId);
        EXPECT_FALSE(a->actual);
        EXPECT_FALSE(a->disposition);
    }
    EXPECT_EQ(plannedToday, std::set<std::string>(state.workerOrder.begin(), state.workerOrder.begin() + 6));

    // The weekday before is booked but awaits close-out; earlier days are closed.
    for (const Allocation* a : allocationsOnDate(state, previous)) {
        EXPECT_TRUE(a->actual);
        EXPECT_TRUE(a->disposition);
    }
    for (const auto& [key, closed] : state.closedRows) {
        EXPECT_LT(std::string(rowKeyDate(key)), previous);
    }
    EXPECT_EQ(state.closedRows.size(), 14u * 12u);
    EXPECT_EQ(dayStatus(state, today, clock), DayStatus::Today);
    EXPECT_EQ(dayStatus(state, previous, clock), DayStatus::Awaiting);
    EXPECT_EQ(dayStatus(state, "2025-06-02", clock), DayStatus::Closed);
    EXPECT_EQ(dayStatus(state, "2025-05-14", clock), DayStatus::Closed);

    // The draw order fixes the first date's first two workers.
    const auto first = allocationsOnDate(state, "2025-05-14");
    ASSERT_GE(first.size(), 2u);
    const struct
    {
        std::size_t worker;
        const char* disposition;
    } expected[] = {{0, "complete"}, {1, "carry"}};
    for (const auto& e : expected) {
        const auto blocks = allocationsOnDate(state, "2025-05-14", state.workerOrder[e.worker]);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(pathLabel(state, blocks[0]->nodeId), "Packhouse – Grading");
        EXPECT_EQ(blocks[0]->thirds, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(blocks[0]->actual, 8);
        EXPECT_EQ(blocks[0]->disposition, e.disposition);
    }
}

TEST(DemoSeed, BookingsAbsencesAndBounds)
{
    const FixedClock clock(someMillis, 2025y / June / 4d);
    const FarmState state = fold(demoFarmDrafts(clock));
    const double perThird[] = {2.5, 2.25, 3.25};
    // The short-day worker's 5 h end a quarter into the last third.
    const double shortPerThird[] = {2.5, 2.25, 0.25};

    std::size_t absences = 0;
    for (const auto& [key, mark] : state.attendance) {
        ++absences;
        EXPECT_TRUE(mark.kind == "sick" || mark.kind == "vacation") << key;
        EXPECT_EQ(mark.note, mark.kind == "sick" ? "Phoned in" : "Agreed leave");
        EXPECT_FALSE(mark.hours);
        const std::string date(rowKeyDate(key));
        EXPECT_LT(date, "2025-06-04");
        EXPECT_EQ(state.closedRows.contains(key), date != "2025-06-03") << key;
        for (const Allocation* a : allocationsOnDate(state, date, rowKeyWorker(key))) {
            EXPECT_EQ(a->actual, 0);
            EXPECT_EQ(a->disposition, "carry");
        }
    }
    EXPECT_GT(absences, 0u);

    bool shortDayWorkerBookedFull = false;
    for (const auto& [id, a] : state.allocations) {
        if (!a.actual || state.attendance.contains(rowKey(a.date, a.workerId)))
            continue;
        // Booked as the close-out proposes: the worker's own thirds, so no
        // worker books hours beyond the day they are on site for.
        const bool shortDay = a.workerId == state.workerOrder[10];
        double planned = 0;
        for (int third : a.thirds)
            planned += (shortDay ? shortPerThird : perThird)[third];
        const double jitter = *a.actual - planned;
        EXPECT_TRUE(jitter == 0 || jitter == 0.5 || jitter == -0.5) << id << " " << *a.actual;
        EXPECT_GE(*a.actual, 0);
        if (a.workerId == state.workerOrder[10] && *a.actual >= 5)
            shortDayWorkerBookedFull = true;
    }
    EXPECT_TRUE(shortDayWorkerBookedFull);
}

// The moment of a local clock time on a local date, so the cases hold in any zone.
std::int64_t localMillis(const std::string& date, int hour)
{
    std::tm tm{};
    tm.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(date.substr(8, 2));
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return std::int64_t(std::mktime(&tm)) * 1000;
}

// The demo as a manager finds it: seeded into the log on Mon 4 Jan 2027, so
// every worker is added that day and their history lies before it.
struct SeededDevice
{
    test::Device device{"dev-demo01", localMillis("2027-01-04", 9)};
    SeededDevice()
    {
        device.clock.setToday(2027y / January / 4d);
        seedDemoFarm(device.log, device.clock);
    }
    const FarmState& state() const { return device.store.state(); }
    std::string worker(std::size_t index) const { return state().workerOrder.at(index); }
};

struct SheetLine
{
    std::string date;
    std::string worker;
    double onSite = 0;
    double booked = 0;
    double overtime = 0;
};

// The day lines of a timesheet (no totals); the demo's names need no quotes.
std::vector<SheetLine> sheetLines(const std::string& csv)
{
    std::vector<SheetLine> lines;
    std::istringstream in(csv);
    std::string text;
    std::getline(in, text); // the heading
    while (std::getline(in, text)) {
        std::vector<std::string> fields;
        std::istringstream line(text);
        for (std::string field; std::getline(line, field, ',');)
            fields.push_back(field);
        if (fields.size() < 5 || fields[0] == "Total")
            continue;
        lines.push_back(
            {fields[0], fields[1], std::stod(fields[2]), std::stod(fields[3]), std::stod(fields[4])});
    }
    return lines;
}

// Bongani goes from the normal day to 6 hours the day the demo is seeded:
// his closed days keep the figures they were closed with; the day that
// awaits close-out and today's take the change.
TEST(DemoSeed, ClosedDaysKeepTheirFiguresWhenADayLengthChanges)
{
    SeededDevice demo;
    const std::string bongani = demo.worker(0);
    const std::string december = timesheetCsv(demo.state(), "2026-12-01", "2026-12-31");
    demo.device.store.emit({dayHoursDraft(bongani, 6)});

    EXPECT_EQ(timesheetCsv(demo.state(), "2026-12-01", "2026-12-31"), december);
    std::size_t bonganiDays = 0;
    for (const SheetLine& line : sheetLines(december))
        if (line.worker == "Bongani Sithole") {
            ++bonganiDays;
            EXPECT_TRUE(line.onSite == 9 || line.onSite == 0) << line.date; // 0: sick or on leave
        }
    EXPECT_EQ(bonganiDays, 14u);

    const Worker* worker = demo.state().workers.find(bongani);
    EXPECT_DOUBLE_EQ(budgetOn(demo.state(), worker, "2026-12-31").figures(nullptr).budget, 8);
    EXPECT_DOUBLE_EQ(budgetOn(demo.state(), worker, "2027-01-01").figures(nullptr).budget, 6) << "awaiting";
    EXPECT_DOUBLE_EQ(budgetOn(demo.state(), worker, "2027-01-04").figures(nullptr).budget, 6) << "today";
    const PlanningDay closed = buildPlanningDay(demo.state(), "2026-12-31", demo.device.clock);
    EXPECT_EQ(closed.status, DayStatus::Closed);
    ASSERT_EQ(closed.rows.at(0).workerId, bongani);
    EXPECT_DOUBLE_EQ(closed.rows[0].thirds[2].hours, 3.25);
    EXPECT_EQ(closed.rows[0].subLine.find("short day"), std::string::npos);
}

// The workers are added the day the demo is seeded: the weekends of its
// history, when nobody worked, await nothing, nor do the days before it,
// and a worker added later has no row on any of them.
TEST(DemoSeed, DaysWithoutRowsAwaitNothing)
{
    SeededDevice demo;
    const Clock& clock = demo.device.clock;
    EXPECT_EQ(dayStatus(demo.state(), "2026-12-31", clock), DayStatus::Closed);
    EXPECT_EQ(dayStatus(demo.state(), "2027-01-01", clock), DayStatus::Awaiting);
    EXPECT_EQ(dayStatus(demo.state(), "2027-01-04", clock), DayStatus::Today);
    for (const char* quiet : {"2027-01-03", "2027-01-02", "2026-12-13", "2026-11-30"}) {
        EXPECT_EQ(dayStatus(demo.state(), quiet, clock), DayStatus::Ahead) << quiet;
        EXPECT_TRUE(buildPlanningDay(demo.state(), quiet, clock).rows.empty()) << quiet;
    }
    // A hire added today changes none of it.
    demo.device.store.emit({*addWorkerDraft("Sipho Ndlovu", clock)});
    const PlanningDay lastWeek = buildPlanningDay(demo.state(), "2026-12-28", clock);
    EXPECT_EQ(lastWeek.status, DayStatus::Closed);
    EXPECT_EQ(lastWeek.footer.closedText, "12/12 closed out");
    const DayDot dots[] = {DayDot::Closed,   DayDot::Closed, DayDot::Closed, DayDot::Closed,
                           DayDot::Awaiting, DayDot::None,   DayDot::None};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(lastWeek.week[i].dot, dots[i]) << lastWeek.week[i].date;
    EXPECT_EQ(buildPlanningDay(demo.state(), "2027-01-04", clock).rows.size(), 13u);
}

// Every booking is what the close-out proposes for the worker's own day,
// give or take half an hour: nobody books more hours than they were on
// site, the 5-hour worker included.
TEST(DemoSeed, NobodyBooksMoreHoursThanTheyWereOnSite)
{
    SeededDevice demo;
    std::size_t shortDays = 0;
    for (const SheetLine& line : sheetLines(timesheetCsv(demo.state(), "2026-12-01", "2027-01-31"))) {
        EXPECT_LE(line.booked, line.onSite) << line.date << " " << line.worker;
        EXPECT_LE(line.overtime, 1) << line.date << " " << line.worker;
        if (line.worker == "Nandi Hlongwane" && line.onSite > 0) {
            ++shortDays;
            EXPECT_EQ(line.onSite, 6) << line.date;
            EXPECT_LE(line.booked, 5.5) << line.date;
        }
    }
    EXPECT_GT(shortDays, 5u);
}

TEST(DemoSeed, SaturdayWindow)
{
    const FixedClock clock(someMillis, 2025y / June / 7d);
    const FarmState state = fold(demoFarmDrafts(clock));

    std::map<std::string, std::set<std::string>> workersByDate;
    for (const auto& [id, a] : state.allocations)
        workersByDate[a.date].insert(a.workerId);
    // Three full weeks, Monday 19 May to Friday 6 June. Saturday itself gets no blocks, so the
    // window has one date fewer than on a weekday.
    EXPECT_EQ(workersByDate.size(), 15u);
    EXPECT_EQ(workersByDate.begin()->first, "2025-05-19");
    EXPECT_EQ(workersByDate.rbegin()->first, "2025-06-06");
    for (const auto& [date, workers] : workersByDate)
        EXPECT_EQ(workers.size(), 12u) << date;

    // The Thursday stays open, the Friday is closed.
    for (const std::string& w : state.workerOrder) {
        // As in the weekday window, the open day is the last date but one; there the last date is
        // today, here it is a closed Friday. That again leaves 14 closed dates.
        EXPECT_FALSE(state.closedRows.contains(rowKey("2025-06-05", w)));
        EXPECT_TRUE(state.closedRows.contains(rowKey("2025-06-06", w)));
    }
    EXPECT_EQ(state.closedRows.size(), 14u * 12u);
    EXPECT_EQ(dayStatus(state, "2025-06-06", clock), DayStatus::Closed);
    EXPECT_EQ(dayStatus(state, "2025-06-05", clock), DayStatus::Awaiting);
    EXPECT_EQ(dayStatus(state, "2025-06-07", clock), DayStatus::Today);
}

TEST(DemoSeed, SameDaySameFarmOtherIds)
{
    FixedClock clock(someMillis, 2025y / June / 4d);
    const std::vector<EventDraft> once = demoFarmDrafts(clock);
    // Moves the time by an hour but not the date, so the plan must stay the same while new ids are
    // made.
    clock.advance(3'600'000);
    const std::vector<EventDraft> twice = demoFarmDrafts(clock);

    ASSERT_EQ(once.size(), twice.size());
    std::set<std::string> firstIds;
    for (const EventDraft& d : once)
        firstIds.insert(d.entityId);
    // The settings entity has one fixed id shared by every seed; everything else must be new.
    for (const EventDraft& d : twice)
        EXPECT_TRUE(d.entityId == "settings" || !firstIds.contains(d.entityId)) << d.entityId;

    const FarmState a = fold(once);
    const FarmState b = fold(twice);
    EXPECT_EQ(planOf(a), planOf(b));
    // Two empty plans would be equal too, so this keeps the comparison above meaningful.
    EXPECT_FALSE(planOf(a).allocations.empty());

    // Another day moves the window and so the plan.
    clock.setToday(2025y / June / 5d);
    EXPECT_NE(planOf(fold(demoFarmDrafts(clock))), planOf(a));
}

TEST(DemoSeed, SeedIsOneAppend)
{
    MemoryStore store;
    const FixedClock clock(someMillis, 2025y / June / 4d);
    SeededRandom random(7);
    EventLog log(store, clock, random);
    int notifications = 0;
    const auto unsubscribe = log.subscribe([&] { ++notifications; });
    // Taken after the log is set up, so that only the writes of the seeding itself are counted.
    const int writesBefore = store.writes();

    seedIfEmpty(log, clock);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store.writes() - writesBefore, 1);
    const std::vector<Event> events = log.all();
    // An assertion that stops the test, as front() and back() below need events to be there.
    ASSERT_GT(events.size(), 1000u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].seq(), static_cast<double>(i + 1));
    }
    EXPECT_EQ(events.front().type(), "settings.normal_day");
    // Today's blocks come last, and they are planned but neither booked nor closed.
    EXPECT_EQ(events.back().type(), "alloc.planned");

    // A log that holds events is left alone.
    seedIfEmpty(log, clock);
    // The counter runs on from the first seeding, so still being 1 means the second call notified
    // nobody.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(log.all().size(), events.size());

    const FarmState state = foldEvents(log.all());
    EXPECT_EQ(state.workerOrder.size(), 12u);
    EXPECT_EQ(state.closedRows.size(), 14u * 12u);
    // The callback refers to a local counter that is destroyed before the log, so it is taken off
    // first.
    unsubscribe();
}

// The banner's question: is the farm the demo exactly as seeded? Every kind
// of change says no, also one that leaves as many events (a reset and a
// restore), and the answer holds across a restart.
TEST(DemoSeed, UntouchedDemoUntilAnyChange)
{
    const FixedClock clock(someMillis, 2025y / June / 4d);
    // Its number 1 also occurs in the seed, but under another device id, so it is a new event and
    // not a duplicate.
    const Event foreign = *eventFromJson(Json{{"device_id", "dev-zzzzzz"},
                                              {"seq", 1},
                                              {"hlc", "0000000001-0000-dev-zzzzzz"},
                                              {"type", "worker.added"},
                                              {"entity_id", "w-z"},
                                              {"payload", {{"name", "Zed"}}}});
    struct Case
    {
        const char* what;
        std::function<void(EventLog&)> change;
        bool untouched;
    };
    const Case cases[] = {
        {"nothing", [](EventLog&) {}, true},
        {"a local change",
         [](EventLog& log) {
             log.append({EventDraft("worker.added", "w", Json{{"name", "A"}})});
         },
         false},
        {"another device's event", [&](EventLog& log) { log.ingest({foreign}); }, false},
        {"an empty farm", [](EventLog& log) { startEmptyFarm(log); }, false},
        {"a reset", [](EventLog& log) { log.reset(); }, false},
        {"a reset and a new seed",
         [&](EventLog& log) {
             log.reset();
             seedDemoFarm(log, clock);
         },
         true},
        {"a reset and the seed's own events restored",
         [&](EventLog& log) {
             // The file has to be taken before the reset, which empties the log.
             const std::string file = log.exportJsonl();
             log.reset();
             log.importJsonl(file);
         },
         false},
    };
    for (const Case& c : cases) {
        MemoryStore store;
        SeededRandom random(7);
        {
            // The inner block ends this log before the next one opens on the same store, so the
            // restarted log knows only what was stored.
            EventLog log(store, clock, random);
            seedIfEmpty(log, clock);
            // Confirms the starting point; otherwise an answer that was no from the outset would
            // pass the rows that expect no.
            ASSERT_TRUE(isUntouchedDemo(log));
            c.change(log);
            EXPECT_EQ(isUntouchedDemo(log), c.untouched) << c.what;
        }
        EventLog restarted(store, clock, random);
        EXPECT_EQ(isUntouchedDemo(restarted), c.untouched) << c.what << ", after a restart";
        // Before the log is read, the count alone tells.
        EXPECT_EQ(mayBeUntouchedDemo(restarted, restarted.all().size()), c.untouched) << c.what;
    }
}

// The empty farm is the normal day alone, written once, so the next start
// neither seeds it nor finds the demo; this device's numbers go on, so a
// file exported from the demo merges back in full.
TEST(DemoSeed, AnEmptyFarmHoldsOnlyTheNormalDay)
{
    const FixedClock clock(someMillis, 2025y / June / 4d);
    MemoryStore store;
    SeededRandom random(7);
    std::string exported;
    std::size_t demoEvents = 0;
    {
        EventLog log(store, clock, random);
        seedIfEmpty(log, clock);
        // Events and their count are kept outside the block, because starting the empty farm
        // removes them from the log.
        exported = log.exportJsonl();
        demoEvents = log.all().size();
        int notifications = 0;
        const auto unsubscribe = log.subscribe([&] { ++notifications; });
        startEmptyFarm(log);
        unsubscribe();
        ASSERT_EQ(log.all().size(), 1u);
        EXPECT_EQ(log.all().front().type(), "settings.normal_day");
        // With N demo events numbered 1 to N, the normal day gets N + 1. Starting again at 1 would
        // give it the number of an event in the exported file.
        EXPECT_EQ(log.all().front().seq(), double(demoEvents + 1));
        EXPECT_GE(notifications, 1);
    }
    EventLog restarted(store, clock, random);
    // One event is enough for the log not to count as empty, so this call must add nothing.
    seedIfEmpty(restarted, clock);
    ASSERT_EQ(restarted.all().size(), 1u);
    const FarmState state = foldEvents(restarted.all());
    EXPECT_TRUE(state.workerOrder.empty());
    EXPECT_TRUE(state.nodeOrder.empty());
    EXPECT_EQ(state.normalDay, defaultNormalDay);
    EXPECT_FALSE(isUntouchedDemo(restarted));

    const ImportResult merged = restarted.importJsonl(exported);
    // Every exported event must count as new, none being taken for one the log already holds.
    EXPECT_EQ(merged.added, demoEvents);
    EXPECT_EQ(foldEvents(restarted.all()).workerOrder.size(), 12u);
}

} // namespace
} // namespace ht
