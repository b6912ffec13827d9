/*
 * Builds printable day plans from small farms and compares them with the expected sheet: a title,
 * the normal day, three column heads, one line per active worker and a total. Each line is
 * flattened to a string, so a wrong task order, path, note or hour figure shows up in a single
 * comparison.
 */
#include "planning/board_fixture.h"
#include "planning/day_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ht {
namespace {

using test::Farm;
using test::monday;

// One line as text: "name | attendance | third 0 | third 1 | third 2 | planned",
// a third as its tasks "name<path>" joined by "+", then "(note)" when it has one.
std::string describe(const DayPlanLine& line)
{
    std::string out = line.name + " | " + line.attendance;
    // Adds an extra column for absent workers only. Their thirds are still printed after it, so a
    // task left on an absent worker's line would be noticed.
    if (line.absent)
        out += " | ABSENT " + line.absentText;
    for (const DayPlanThird& third : line.thirds) {
        out += " | ";
        for (std::size_t i = 0; i < third.tasks.size(); ++i)
            out += (i ? "+" : "") + third.tasks[i].name + "<" + third.tasks[i].path + ">";
        if (!third.note.empty())
            out += "(" + third.note + ")";
    }
    return out + " | " + line.plannedText;
}

// Orchard › Block A › Pruning, a top-level Weeding task and an area planned
// directly; each worker shows one thing a crew sheet must get right.
Farm crewFarm()
{
    Farm f;
    f.node("orch", "Orchard", "area")
        .node("blk", "Block A", "area", "orch")
        .node("prune", "Pruning", "task", "blk")
        .node("weed", "Weeding")
        .worker("w1", "Ann Dube")
        .worker("w2", "Ben Kaya")
        .worker("w3", "Cy Moyo", 5.0)
        .worker("w4", "Di Zulu", 4.75)
        .worker("w5", "Ed Nkosi")
        .worker("w6", "Flo Banda")
        .worker("w7", "Gus Old", std::nullopt, true)
        .worker("w8", "Hal Ncube");
    f.alloc("a1", monday, "w1", "prune", {0, 1})
        .alloc("a2", "2025-08-05", "w1", "weed", {2}) // another day
        .alloc("a3", monday, "w2", "weed", {1})
        .alloc("a4", monday, "w2", "orch", {0, 1, 2}) // longer: drawn above, listed first
        .alloc("a5", monday, "w3", "prune", {0, 2})
        .alloc("a6", monday, "w4", "gone", {2})
        .alloc("a7", monday, "w5", "weed", {0, 1, 2})
        .alloc("a8", monday, "w6", "prune", {0})
        .alloc("a9", monday, "w6", "weed", {}, 1.5) // booked off plan at close-out: not on the plan
        .alloc("a10", monday, "w7", "weed", {0});   // archived worker: no line
    f.mark(monday, "w5", "sick", std::nullopt, "Phoned in").mark(monday, "w6", "partial", 4.0);
    return f;
}

TEST(DayPlan, OneLinePerActiveWorkerWithTasksPathsAttendanceAndHours)
{
    const DayPlan plan = buildDayPlan(crewFarm().s, monday);
    // Ben's two tasks share third 1, but its hours count once, so he has 8 h and not 10.25. Cy's 5
    // h day leaves 0.25 h after lunch, until 13:00, which with the 2.5 h of third 0 makes 2.75.
    // Di's 4.75 h are used up by 12:00, so her last third is off and counts 0.
    const std::vector<std::string> expected = {
        "Ann Dube | 8 h day | Pruning<Orchard – Block A> | Pruning<Orchard – Block A> |  | 4.75 h",
        "Ben Kaya | 8 h day | Orchard<> | Orchard<>+Weeding<> | Orchard<> | 8 h",
        "Cy Moyo | 5 h day · short day | Pruning<Orchard – Block A> |  | Pruning<Orchard – Block A>(until "
        "13:00) "
        "| 2.75 h",
        "Di Zulu | 4.75 h day · short day |  |  | —<>(off) | 0 h",
        "Ed Nkosi | Sick | ABSENT Sick — Phoned in |  |  |  | 8 h",
        "Flo Banda | Partial day — 4 h on site | Pruning<Orchard – Block A> |  |  | 2.5 h",
        "Hal Ncube | 8 h day |  |  |  | 0 h",
    };
    std::vector<std::string> lines;
    for (const DayPlanLine& line : plan.lines)
        lines.push_back(describe(line));
    EXPECT_EQ(lines, expected);
    // The sum of the lines above: 4.75 + 8 + 2.75 + 0 + 8 + 2.5 + 0 = 26. Ed's 8 planned hours are
    // included although he is sick.
    EXPECT_EQ(plan.totalText, "7 workers · 26 h planned");
}

TEST(DayPlan, HeadsFollowTheFarmsNormalDay)
{
    struct Case
    {
        NormalDay day;
        std::string normal;
        std::array<std::string, 3> heads;
    };
    // The six times run in order: start, tea from and to, lunch from and to, end. The second day
    // lasts 8.5 h less two half-hour breaks, hence 7.5 h, and the heads take their limits from the
    // same times.
    const std::vector<Case> cases = {
        {defaultNormalDay,
         "Normal day 07:00–16:00 · tea 09:30–09:45 · lunch 12:00–12:45 · 8 h",
         {"07:00–09:30 · Start → tea", "09:45–12:00 · Tea → lunch", "12:45–16:00 · Lunch → end"}},
        {NormalDay{"06:30", "09:00", "09:30", "12:00", "12:30", "15:00"},
         "Normal day 06:30–15:00 · tea 09:00–09:30 · lunch 12:00–12:30 · 7.5 h",
         {"06:30–09:00 · Start → tea", "09:30–12:00 · Tea → lunch", "12:30–15:00 · Lunch → end"}},
    };
    for (const Case& c : cases) {
        Farm f;
        f.s.normalDay = c.day;
        f.worker("w1", "Ann Dube");
        // A date other than the usual Monday, with a one-digit day, shows that the title follows
        // the argument and does not pad the day with a zero.
        const DayPlan plan = buildDayPlan(f.s, "2025-12-01");
        EXPECT_EQ(plan.title, "Day plan · Mon 1 Dec 2025");
        EXPECT_EQ(plan.normalDayText, c.normal);
        EXPECT_EQ(plan.thirdHeads, c.heads);
        EXPECT_EQ(plan.totalText, "1 worker · 0 h planned");
    }
}

TEST(DayPlan, NoActiveWorkersGivesAnEmptySheet)
{
    Farm f;
    // The only worker is archived, so no line is made, yet the total is still written, with the
    // plural for zero.
    f.worker("w1", "Gus Old", std::nullopt, true);
    const DayPlan plan = buildDayPlan(f.s, monday);
    EXPECT_TRUE(plan.lines.empty());
    EXPECT_EQ(plan.totalText, "0 workers · 0 h planned");
    EXPECT_EQ(dayPlanFileName(monday), "harrowtally-plan-2025-08-04.pdf");
}

} // namespace
} // namespace ht
