#include "calendar/calendar.h"

#include "log/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ht {
namespace {

using namespace std::chrono;

FixedClock clockOn(year_month_day date, std::int64_t millis = 1'750'000'000'000)
{
    return FixedClock(millis, date);
}

TEST(Calendar, KeysAreZeroPaddedAndSortAsDates)
{
    EXPECT_EQ(toDateKey(2025y / June / 2d), "2025-06-02");
    EXPECT_EQ(toDateKey(2025y / December / 31d), "2025-12-31");
    // The 9th and 10th show why the padding matters: unpadded, "2025-6-9" would sort after
    // "2025-6-10".
    EXPECT_LT(toDateKey(2025y / June / 9d), toDateKey(2025y / June / 10d));
    EXPECT_LT(toDateKey(2025y / September / 30d), toDateKey(2025y / October / 1d));

    EXPECT_EQ(parseDateKey("2024-02-29"), 2024y / February / 29d);
    // Parsing is more lenient than writing: missing zeros are accepted, though toDateKey() puts
    // them in.
    EXPECT_EQ(parseDateKey("2025-6-2"), 2025y / June / 2d);
    // Rejected are incomplete keys, days and months that do not exist (2025 is no leap year),
    // stray characters at either end, signs, and a year of five digits.
    for (const char* bad :
         {"", "2025", "2025-06", "2025-02-29", "2025-13-01", "2025-00-10", "2025-06-32", "x025-06-02",
          "2025-06-02x", "2025--6-02", "-2025-06-02", "99999-01-01", "2025-06-+2"})
        EXPECT_FALSE(parseDateKey(bad).has_value()) << bad;

    EXPECT_EQ(todayKey(clockOn(2025y / March / 4d)), "2025-03-04");
}

TEST(Calendar, RowKeys)
{
    // The worker id has hyphens of its own, as the date does, so the slash is what separates the
    // two parts.
    const RowKey key = rowKey("2025-06-02", "wrk-lx8kuby8-3");
    EXPECT_EQ(key, "2025-06-02/wrk-lx8kuby8-3");
    EXPECT_EQ(rowKeyDate(key), "2025-06-02");
    EXPECT_EQ(rowKeyWorker(key), "wrk-lx8kuby8-3");
    EXPECT_TRUE(rowKeyIsWorkers(key, "wrk-lx8kuby8-3"));
    // Another worker whose id ends the same way is not this one.
    EXPECT_FALSE(rowKeyIsWorkers(key, "kuby8-3"));
    // Without a slash there is no worker part, so even an identical string does not match.
    EXPECT_FALSE(rowKeyIsWorkers("wrk-1", "wrk-1"));
}

TEST(Calendar, DayArithmetic)
{
    // Covers leap days, ends of years, a step of zero and steps backwards. 2000 is a leap year but
    // 2100 is not, so 28 February leads to the 29th in one and to 1 March in the other.
    const struct
    {
        const char* key;
        int days;
        const char* result;
    } adds[] = {
        {"2024-02-28", 1, "2024-02-29"}, {"2024-02-29", 1, "2024-03-01"},   {"2025-02-28", 1, "2025-03-01"},
        {"2024-12-31", 1, "2025-01-01"}, {"2025-01-01", -1, "2024-12-31"},  {"2025-03-01", -1, "2025-02-28"},
        {"2025-06-02", 0, "2025-06-02"}, {"2025-06-02", -21, "2025-05-12"}, {"2000-02-28", 1, "2000-02-29"},
        {"2100-02-28", 1, "2100-03-01"}, {"2025-06-02", 365, "2026-06-02"},
    };
    for (const auto& c : adds)
        EXPECT_EQ(addDays(c.key, c.days), c.result) << c.key << " + " << c.days;
    // A key that cannot be parsed comes back unchanged instead of failing.
    EXPECT_EQ(addDays("garbage", 1), "garbage");

    // Weeks start on Monday, so Sunday 8 June belongs to the week of 2 June, and the week of 1
    // January 2025 starts in the year before.
    const struct
    {
        const char* key;
        const char* monday;
        bool weekend;
        const char* label;
    } weeks[] = {
        {"2025-06-02", "2025-06-02", false, "Mon 2 Jun"}, {"2025-06-08", "2025-06-02", true, "Sun 8 Jun"},
        {"2025-06-07", "2025-06-02", true, "Sat 7 Jun"},  {"2025-06-06", "2025-06-02", false, "Fri 6 Jun"},
        {"2025-01-01", "2024-12-30", false, "Wed 1 Jan"}, {"2024-03-03", "2024-02-26", true, "Sun 3 Mar"},
    };
    for (const auto& c : weeks) {
        EXPECT_EQ(weekStart(c.key), c.monday) << c.key;
        EXPECT_EQ(isWeekend(c.key), c.weekend) << c.key;
        EXPECT_EQ(shortDateLabel(c.key), c.label) << c.key;
    }
    EXPECT_EQ(weekdayShort("2025-06-05"), "Thu");
    EXPECT_EQ(dayOfMonth("2025-06-05"), 5);
    EXPECT_EQ(monthName("2025-09-05"), "September");
    EXPECT_EQ(shortDateLabel("nope"), "");

    // The result is the first day of the target month, so a day the month lacks never arises: 31
    // January plus one month gives 1 February. Thirteen months back from January 2025 is December
    // 2023.
    const struct
    {
        const char* key;
        int months;
        const char* result;
    } shifts[] = {
        {"2025-01-31", 1, "2025-02-01"},  {"2025-01-15", -1, "2024-12-01"}, {"2025-03-31", -1, "2025-02-01"},
        {"2025-12-31", 1, "2026-01-01"},  {"2025-05-31", 0, "2025-05-01"},  {"2025-01-31", -13, "2023-12-01"},
        {"2024-08-31", 18, "2026-02-01"},
    };
    for (const auto& c : shifts)
        EXPECT_EQ(shiftMonth(c.key, c.months), c.result) << c.key << " by " << c.months;
}

// Dates of another year than today's carry their year; the year comes from
// the given today, so the same key reads differently on another clock.
TEST(Calendar, LabelsNameTheYearOutsideTodaysYear)
{
    // The years are compared, not the distance in days: 31 December 2024 carries its year when
    // seen from the very next day, while 31 December 2025 seen from 1 January 2025 does not.
    const struct
    {
        const char* key;
        const char* today;
        const char* label;
    } days[] = {
        {"2025-08-04", "2025-08-06", "Mon 4 Aug"},       // same year, earlier
        {"2025-12-31", "2025-01-01", "Wed 31 Dec"},      // same year, its last day
        {"2024-12-31", "2025-01-01", "Tue 31 Dec 2024"}, // the day before, last year
        {"2025-08-04", "2026-12-15", "Mon 4 Aug 2025"},  // previous year
        {"2027-01-04", "2026-12-15", "Mon 4 Jan 2027"},  // next year
        {"2025-08-04", "", "Mon 4 Aug 2025"},            // no today: never taken for this year
        {"nope", "2025-08-06", ""},
    };
    for (const auto& c : days)
        EXPECT_EQ(shortDateLabel(c.key, c.today), c.label) << c.key << " on " << c.today;

    // When both ends fall in the same year and it is not today's, that year is written once, after
    // the second date.
    const struct
    {
        const char* from;
        const char* to;
        const char* today;
        const char* label;
    } ranges[] = {
        {"2026-07-27", "2026-08-02", "2026-07-29", "Mon 27 Jul – Sun 2 Aug"},
        {"2025-07-28", "2025-08-03", "2026-07-29", "Mon 28 Jul – Sun 3 Aug 2025"},
        {"2027-07-26", "2027-08-01", "2026-07-29", "Mon 26 Jul – Sun 1 Aug 2027"},
        // Across a new year both ends are named, whichever year today is in.
        {"2025-12-29", "2026-01-04", "2026-01-02", "Mon 29 Dec 2025 – Sun 4 Jan 2026"},
        {"2025-12-29", "2026-01-04", "2025-12-30", "Mon 29 Dec 2025 – Sun 4 Jan 2026"},
        {"2025-12-29", "2026-01-04", "2026-12-15", "Mon 29 Dec 2025 – Sun 4 Jan 2026"},
    };
    for (const auto& c : ranges)
        EXPECT_EQ(dateRangeLabel(c.from, c.to, c.today), c.label) << c.from << " on " << c.today;
}

// Calendar steps count days, so a change of daylight-saving time in the
// process's zone neither skips nor repeats a date.
TEST(Calendar, DaylightSavingChangeMovesExactlyOneDay)
{
    const char* previous = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv() may no longer be valid once setenv()
    // has changed the variable.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // In this zone the clocks go forward on 30 March 2025, inside the six days walked below, and
    // back on 26 October.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();

    std::set<DateKey> seen;
    DateKey key = "2025-03-27";
    // Six steps from 27 March end on 2 April. The set then holds six different keys, so no date
    // came up twice.
    for (int i = 0; i < 6; ++i) {
        // The local date at local noon of the key's day agrees with the key.
        std::tm noon{};
        // std::tm counts years from 1900 and months from 0, hence the offsets here and the
        // opposite ones when reading back.
        noon.tm_year = static_cast<int>(parseDateKey(key)->year()) - 1900;
        noon.tm_mon = static_cast<int>(static_cast<unsigned>(parseDateKey(key)->month())) - 1;
        noon.tm_mday = dayOfMonth(key);
        // Noon is far enough from midnight that a shift of one hour cannot change the date.
        noon.tm_hour = 12;
        // A negative value lets mktime() work out whether summer time applies on that day.
        noon.tm_isdst = -1;
        const std::time_t t = std::mktime(&noon);
        std::tm local{};
        localtime_r(&t, &local);
        const year_month_day localDate{year{local.tm_year + 1900},
                                       month{static_cast<unsigned>(local.tm_mon + 1)},
                                       day{static_cast<unsigned>(local.tm_mday)}};
        EXPECT_EQ(toDateKey(localDate), key);
        seen.insert(key);
        key = addDays(key, 1);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(key, "2025-04-02");
    EXPECT_EQ(addDays("2025-03-30", 1), "2025-03-31");
    EXPECT_EQ(addDays("2025-03-31", -1), "2025-03-30");
    EXPECT_EQ(addDays("2025-10-26", 1), "2025-10-27");
    EXPECT_EQ(weekStart("2025-03-30"), "2025-03-24");

    // The environment belongs to the whole process, so it is put back for later tests, and a
    // variable that was not set before is removed rather than left empty.
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Milliseconds since the epoch of a UTC time of day.
std::int64_t utcMillis(year_month_day date, int hour, int minute = 0)
{
    return duration_cast<milliseconds>((sys_days{date} + hours{hour} + minutes{minute}).time_since_epoch())
        .count();
}

// Sets the process's zone for the scope, as SystemClock's today reads it.
class ZoneForScope final
{
public:
    explicit ZoneForScope(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_saved = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForScope()
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneForScope(const ZoneForScope&) = delete;
    ZoneForScope& operator=(const ZoneForScope&) = delete;

private:
    std::optional<std::string> m_saved;
};

class DayStatusTest : public ::testing::Test
{
protected:
    void addWorker(const std::string& id, bool archived = false, std::int64_t addedAt = 0)
    {
        Worker worker{id, id, archived, std::nullopt};
        worker.addedAt = addedAt;
        state.workers.set(id, worker);
        state.workerOrder.push_back(id);
    }
    std::vector<std::string> rowsOn(const std::string& date) const
    {
        std::vector<std::string> ids;
        for (const Worker* worker : workersOnDay(state, date))
            ids.push_back(worker->id);
        return ids;
    }
    void close(const std::string& date, const std::string& worker)
    {
        state.closedRows.set(rowKey(date, worker), true);
    }

    FarmState state = emptyFarmState();
    FixedClock clock = FixedClock(0, 2025y / June / 4d);
};

// A past day without rows has nothing to close out: it is not awaiting.
TEST_F(DayStatusTest, WithoutActiveWorkersIsNeverAwaiting)
{
    close("2025-06-03", "wrk-gone");
    EXPECT_EQ(dayStatus(state, "2025-06-03", clock), DayStatus::Ahead);
    addWorker("wrk-gone", true);
    EXPECT_EQ(dayStatus(state, "2025-06-03", clock), DayStatus::Ahead);
    EXPECT_EQ(dayStatus(state, "2025-06-04", clock), DayStatus::Today);
    EXPECT_EQ(dayStatus(state, "2025-06-05", clock), DayStatus::Ahead);
}

TEST_F(DayStatusTest, ClosedOnceEveryActiveRowIsClosed)
{
    addWorker("wrk-a");
    addWorker("wrk-b");
    addWorker("wrk-old", true);
    const char* days[] = {"2025-06-03", "2025-06-04", "2025-06-05"};
    // The status expected for each of the three days while one active row is still open.
    const DayStatus open[] = {DayStatus::Awaiting, DayStatus::Today, DayStatus::Ahead};
    for (int i = 0; i < 3; ++i) {
        close(days[i], "wrk-a");
        // One of the two active workers is closed, which is not enough.
        EXPECT_EQ(dayStatus(state, days[i], clock), open[i]) << days[i];
        // The archived worker's open row does not hold the day open.
        close(days[i], "wrk-b");
        // Once both are closed the date no longer matters: today and even a future day read as
        // closed.
        EXPECT_EQ(dayStatus(state, days[i], clock), DayStatus::Closed) << days[i];
    }
    // A closed row of another day does not count.
    EXPECT_EQ(dayStatus(state, "2025-06-02", clock), DayStatus::Awaiting);
    // A weekend nobody planned still awaits close-out.
    EXPECT_EQ(dayStatus(state, "2025-06-01", clock), DayStatus::Awaiting);

    EXPECT_EQ(dayStatusText(DayStatus::Awaiting), "awaiting");
    EXPECT_EQ(dayStatusLabel(DayStatus::Ahead), "Planning ahead");
    EXPECT_EQ(dayStatusLabel(DayStatus::Awaiting), "Awaiting close-out");
}

// A worker has rows from the local date they were added on: a hire added
// today leaves the days closed before closed, and a day before anybody was
// added awaits nothing. History from before the add (seeded, merged) is
// the worker's row all the same.
TEST_F(DayStatusTest, AWorkerHasRowsFromTheDayTheyWereAdded)
{
    ZoneForScope zone("UTC");
    addWorker("wrk-a", false, utcMillis(2025y / May / 26d, 8));
    close("2025-06-02", "wrk-a");
    close("2025-06-03", "wrk-a");
    addWorker("wrk-new", false, utcMillis(2025y / June / 4d, 15));

    EXPECT_EQ(dayStatus(state, "2025-06-03", clock), DayStatus::Closed);
    EXPECT_EQ(rowsOn("2025-06-03"), std::vector<std::string>{"wrk-a"});
    EXPECT_EQ(rowsOn("2025-06-04"), (std::vector<std::string>{"wrk-a", "wrk-new"}));
    EXPECT_EQ(dayStatus(state, "2025-05-26", clock), DayStatus::Awaiting); // the add's own day
    EXPECT_EQ(dayStatus(state, "2025-05-23", clock), DayStatus::Ahead);    // before the farm began
    EXPECT_TRUE(rowsOn("2025-05-23").empty());

    // Anything on the row before the add gives it back.
    const struct
    {
        const char* what;
        std::function<void(FarmState&)> put;
        DayStatus status;
    } held[] = {
        {"a plan",
         [](FarmState& s) {
             s.allocations.set("x1", Allocation{"x1", "2025-06-02", "wrk-new", "t1", {0}, {}, {}});
         },
         DayStatus::Awaiting},
        {"a mark",
         [](FarmState& s) {
             s.attendance.set("2025-06-02/wrk-new", AttendanceMark{"sick", {}, {}});
         },
         DayStatus::Awaiting},
        {"a close-out", [](FarmState& s) { s.closedRows.set("2025-06-02/wrk-new", true); },
         DayStatus::Closed},
    };
    for (const auto& h : held) {
        FarmState before = state;
        h.put(state);
        EXPECT_EQ(rowsOn("2025-06-02"), (std::vector<std::string>{"wrk-a", "wrk-new"})) << h.what;
        EXPECT_EQ(dayStatus(state, "2025-06-02", clock), h.status) << h.what;
        state = before;
    }
}

// The add's date is its local date: in a zone far ahead of UTC or far
// behind it, a worker added late or early in the UTC day has their first
// row on another date.
TEST_F(DayStatusTest, TheDayOfTheAddIsItsLocalDate)
{
    const struct
    {
        const char* zone;
        std::int64_t addedAt;
        const char* firstRow;
    } cases[] = {
        {"UTC", utcMillis(2025y / June / 3d, 10, 30), "2025-06-03"},
        {"Pacific/Kiritimati", utcMillis(2025y / June / 3d, 10, 30), "2025-06-04"}, // UTC+14
        {"Pacific/Pago_Pago", utcMillis(2025y / June / 4d, 10), "2025-06-03"},      // UTC-11
        {"Pacific/Pago_Pago", utcMillis(2025y / June / 4d, 11), "2025-06-04"},
    };
    addWorker("wrk-a");
    for (const auto& c : cases) {
        ZoneForScope zone(c.zone);
        Worker& worker = *state.workers.find("wrk-a");
        worker.addedAt = c.addedAt;
        EXPECT_TRUE(rowsOn(addDays(c.firstRow, -1)).empty()) << c.zone << " " << c.firstRow;
        EXPECT_EQ(rowsOn(c.firstRow).size(), 1u) << c.zone << " " << c.firstRow;
    }
}

TEST(Calendar, EntityIdsShareOneCounter)
{
    // With the clock standing still, the three ids share their time part and differ by the counter
    // alone.
    const FixedClock clock(1'718'000'000'000);
    const std::string a = newEntityId("alc", clock);
    const std::string b = newEntityId("alc", clock);
    const std::string c = newEntityId("wrk", clock);
    EXPECT_NE(a, b);

    // Splits prefix, time and counter at the first two hyphens.
    auto parts = [](const std::string& id) {
        const auto first = id.find('-');
        const auto second = id.find('-', first + 1);
        return std::tuple{id.substr(0, first), id.substr(first + 1, second - first - 1),
                          id.substr(second + 1)};
    };
    const auto [pa, ta, na] = parts(a);
    const auto [pb, tb, nb] = parts(b);
    const auto [pc, tc, nc] = parts(c);
    EXPECT_EQ(pa, "alc");
    EXPECT_EQ(pc, "wrk");
    // The clock's milliseconds written in base 36.
    EXPECT_EQ(ta, "lx8kuby8");
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(ta, tc);
    // The counter is in base 36 too. Its start depends on how many ids the process has made
    // before, so the values are checked relative to the first one; the third has another prefix
    // and still continues the same count.
    const long long first = std::stoll(na, nullptr, 36);
    EXPECT_EQ(std::stoll(nb, nullptr, 36), first + 1);
    EXPECT_EQ(std::stoll(nc, nullptr, 36), first + 2);
    // Base 36 digits above 9 are written as small letters.
    for (char ch : a + b + c)
        EXPECT_FALSE(ch >= 'A' && ch <= 'Z');
}

// What a screen reader says when the shown day changes: the whole date,
// whatever the year, and the day's status in the sentence.
TEST(Calendar, SpokenDayLabelTellsTheWholeDateAndItsStatus)
{
    struct Case
    {
        const char* key;
        DayStatus status;
        const char* said;
    };
    const Case cases[] = {
        {"2027-01-05", DayStatus::Ahead, "Tuesday 5 January 2027, planning ahead"},
        {"2027-01-04", DayStatus::Today, "Monday 4 January 2027, today"},
        {"2026-12-31", DayStatus::Awaiting, "Thursday 31 December 2026, awaiting close-out"},
        {"2024-02-29", DayStatus::Closed, "Thursday 29 February 2024, closed"},
        {"2027-01-10", DayStatus::Ahead, "Sunday 10 January 2027, planning ahead"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spokenDayLabel(c.key, c.status), c.said) << c.key;
    EXPECT_EQ(spokenDayLabel("2027-02-30", DayStatus::Ahead), "");
    EXPECT_EQ(spokenDayLabel("not a date", DayStatus::Today), "");
}

} // namespace
} // namespace ht
