/*
 * Builds small farms in memory and checks what the planning board derives from them. The first
 * tests call the hit-testing and lane functions directly; later ones put workers, allocations and
 * marks into a Farm, pass its state with a fixed clock to buildPlanningDay, and compare the
 * resulting rows, header, footer and week strip. A day's status depends on the clock as well as on
 * the state. The last tests cover carried work, track geometry and the drafts for moving or
 * reopening a row.
 */
#include "planning/board_fixture.h"

#include "calendar/working_day.h"
#include "log/event.h"
#include "planning/board_layout.h"

#include <gtest/gtest.h>

#include <ctime>

namespace ht {
namespace {

using test::Farm;
using test::monday;

// Each third takes the share of the track that its hours have in the day, and a pixel exactly on
// an edge belongs to the third on its left: x 350 is 250 px in, 2.5 / 8 of 800, and still gives
// third 0.
TEST(ThirdAtX, WalksHourSharesOfTheTrack)
{
    struct Case
    {
        std::array<double, 3> hours;
        double x;
        int third;
    };
    // Track from 100 to 900. Default day: edges at 250, 475 and 800 px into the track.
    const Case cases[] = {
        {{2.5, 2.25, 3.25}, 100, 0},
        {{2.5, 2.25, 3.25}, 350, 0},
        {{2.5, 2.25, 3.25}, 351, 1},
        {{2.5, 2.25, 3.25}, 575, 1},
        {{2.5, 2.25, 3.25}, 576, 2},
        {{2.5, 2.25, 3.25}, 900, 2},
        {{2.5, 2.25, 3.25}, -40, 0},
        {{2.5, 2.25, 3.25}, 5000, 2},
        // A 4.75 h day: the empty last third is never hit, not even at the far edge.
        {{2.5, 2.25, 0}, 899, 1},
        {{2.5, 2.25, 0}, 900, 1},
        {{2.5, 2.25, 0}, 5000, 1},
        // The summed edges fall about 1e-13 px short of the far edge here.
        {{0.25, 0.5, 0}, 900, 1},
        {{0.1, 0.2, 0}, 900, 1},
        // A 5 h day keeps a sliver of third 2.
        {{2.5, 2.25, 0.25}, 899, 2},
        // All thirds empty: the left edge is third 0, everything else third 2.
        {{0, 0, 0}, 100, 0},
        {{0, 0, 0}, 101, 2},
    };
    // 100 is the track's left edge and 800 its width, not its right edge. The last third's hours
    // are printed because x 900 and 5000 occur in several cases.
    for (const auto& c : cases)
        EXPECT_EQ(thirdAtX(c.hours, c.x, 100, 800), c.third) << "x=" << c.x << " h2=" << c.hours[2];
}

TEST(ThirdAtX, UsesTheWorkersOwnThirds)
{
    Farm farm;
    farm.worker("w1", "Ann", 4.75);
    const Thirds thirds = workerThirds(farm.s.normalDay, farm.s.workers.find("w1"));
    EXPECT_EQ(thirdAtX(thirds, 900, 100, 800), 1);
}

Allocation allocOn(const std::string& id, std::vector<int> thirds)
{
    return Allocation{id, monday, "w1", "n-" + id, std::move(thirds), std::nullopt, std::nullopt};
}

// Neighbouring thirds of one allocation join into a piece, and a gap starts another. Pieces are
// placed by start, equal ones in input order, each in the lowest lane free there. In the
// first-free-lane case a takes lane 0 and b lane 1; c starts at third 1, where b has ended, and
// reuses lane 1; d starts at third 2, where a has ended, and returns to lane 0.
TEST(LayoutBlocks, CutsRunsAndStacksOverlapsIntoLanes)
{
    struct Piece
    {
        std::string alloc;
        int start, span, lane;
    };
    struct Case
    {
        const char* name;
        std::vector<Allocation> input;
        std::vector<Piece> pieces;
        int lanes;
    };
    // The thirds of an allocation need not be sorted or unique: {2, 0, 1} is one run of three, and
    // the repeated 1 in the last case gives a single piece. Without thirds there is no piece and
    // no lane.
    const Case cases[] = {
        {"empty", {allocOn("a", {})}, {}, 0},
        {"one run", {allocOn("a", {2, 0, 1})}, {{"a", 0, 3, 0}}, 1},
        {"split", {allocOn("a", {0, 2})}, {{"a", 0, 1, 0}, {"a", 2, 1, 0}}, 1},
        {"staircase", {allocOn("a", {0, 1}), allocOn("b", {1, 2})}, {{"a", 0, 2, 0}, {"b", 1, 2, 1}}, 2},
        {"longer above", {allocOn("a", {1}), allocOn("b", {0, 1, 2})}, {{"b", 0, 3, 0}, {"a", 1, 1, 1}}, 2},
        {"ties keep input order",
         {allocOn("x", {0}), allocOn("y", {0})},
         {{"x", 0, 1, 0}, {"y", 0, 1, 1}},
         2},
        {"first free lane",
         {allocOn("a", {0, 1}), allocOn("b", {0}), allocOn("c", {1, 2}), allocOn("d", {2})},
         {{"a", 0, 2, 0}, {"b", 0, 1, 1}, {"c", 1, 2, 1}, {"d", 2, 1, 0}},
         2},
        {"thirds outside 0-2 are not drawn", {allocOn("a", {1, 7, -1, 1})}, {{"a", 1, 1, 0}}, 1},
    };
    for (const auto& c : cases) {
        const BlockLayout layout = layoutBlocks(c.input);
        ASSERT_EQ(layout.pieces.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const auto& got = layout.pieces[i];
            EXPECT_EQ(got.allocId, c.pieces[i].alloc) << c.name << " #" << i;
            EXPECT_EQ(got.nodeId, "n-" + c.pieces[i].alloc) << c.name;
            EXPECT_EQ(got.start, c.pieces[i].start) << c.name << " #" << i;
            EXPECT_EQ(got.span, c.pieces[i].span) << c.name << " #" << i;
            EXPECT_EQ(got.lane, c.pieces[i].lane) << c.name << " #" << i;
        }
        EXPECT_EQ(layout.laneCount, c.lanes) << c.name;
    }
}

// Three workers whose days cut differently: Ann has no length of her own and takes the farm's 8 h,
// Bob's 5 h leave a quarter hour for the last third, and Cat's 4.75 h leave it empty.
class BoardRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        farm.node("orchard", "Orchard", "area").node("T", "Pruning", "task", "orchard").node("U", "Weeding");
        farm.worker("w1", "Ann").worker("w2", "Bob", 5.0).worker("w3", "Cat", 4.75);
    }
    // Rebuilds m_day and returns a reference into it, so a row taken earlier must not be read
    // after the next call unless it was copied. For an unknown worker the index check fails, and
    // rows.at() then throws on the negative value instead of reading outside the rows.
    const BoardRow& row(const std::string& workerId, const FarmState& s)
    {
        m_day = buildPlanningDay(s, monday, m_clock);
        const int at = m_day.rowOf(workerId);
        EXPECT_GE(at, 0);
        return m_day.rows.at(at);
    }
    Farm farm;
    FixedClock m_clock = test::clockOn(2025, 8, 4);
    PlanningDay m_day;
};

// Nothing is allocated, so each row has three empty cells. A button offers what the worker's own
// day leaves for that third: for Bob 5 - 2.5 - 2.25 = 0.25 h. Cat's last third comes to 0 and is
// switched off.
TEST_F(BoardRowTest, SubLineAndEmptyThirdsFollowTheWorkersDay)
{
    struct Case
    {
        const char* worker;
        const char* subLine;
        std::vector<std::string> buttons; // per empty third, "off" for a hatched one
    };
    const Case cases[] = {
        {"w1", "8 h day", {"+ 2.5 h", "+ 2.25 h", "+ 3.25 h"}},
        {"w2", "5 h day · short day", {"+ 2.5 h", "+ 2.25 h", "+ 0.25 h"}},
        {"w3", "4.75 h day · short day", {"+ 2.5 h", "+ 2.25 h", "off"}},
    };
    for (const auto& c : cases) {
        const BoardRow& r = row(c.worker, farm.s);
        EXPECT_EQ(r.subLine, c.subLine);
        ASSERT_EQ(r.emptyCells.size(), 3u) << c.worker;
        for (int t = 0; t < 3; ++t) {
            const ThirdCell& cell = r.emptyCells[t];
            EXPECT_EQ(cell.off ? std::string("off") : cell.buttonText, c.buttons[t])
                << c.worker << " third " << t;
        }
    }
}

TEST_F(BoardRowTest, EachDayShowsTheDayLengthAndNormalDayInForceOnIt)
{
    // On Wednesday Ann's day becomes 6 hours and the farm's day ends at
    // 15:00; Monday stays as it was planned and paid.
    const auto stampOn = [](int month, int day) {
        std::tm tm{};
        tm.tm_year = 2025 - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 9;
        // A negative value lets mktime work out daylight saving itself, so the stamp means 09:00
        // local time in whatever zone the test runs.
        tm.tm_isdst = -1;
        return formatStamp(std::int64_t(std::mktime(&tm)) * 1000, 0, "dev-test00");
    };
    applyEventText(farm.s, "worker.added", "w1", R"({"name":"Ann"})", stampOn(7, 1));
    const std::string stamp = stampOn(8, 6);
    applyEventText(farm.s, "worker.day_hours", "w1", R"({"hours":6})", stamp);
    applyEventText(farm.s, "settings.normal_day", "settings", R"({"end":"15:00"})", stamp);

    const BoardRow& before = row("w1", farm.s);
    EXPECT_EQ(before.subLine, "8 h day");
    EXPECT_EQ(before.thirds[2].end, "16:00");
    EXPECT_EQ(m_day.header[2].label, "12:45–16:00 · Lunch → end");

    m_day = buildPlanningDay(farm.s, "2025-08-06", m_clock);
    const BoardRow& after = m_day.rows.at(m_day.rowOf("w1"));
    // Ann's first two thirds use 4.75 of her 6 hours, so the last runs 1.25 h from 12:45 to 14:00.
    // The header follows the farm's day and ends at 15:00; that day now has 2.5 + 2.25 + 2.25 = 7
    // hours, so 6 still counts as short.
    EXPECT_EQ(after.subLine, "6 h day · short day");
    EXPECT_EQ(after.thirds[2].end, "14:00");
    EXPECT_EQ(m_day.header[2].label, "12:45–15:00 · Lunch → end");
}

// In an open row each piece shows the hours of its own thirds. Actual hours belong to the whole
// allocation, so after closing both pieces show the full 5.75 h, and adding up the pieces would
// count it twice.
TEST_F(BoardRowTest, SplitAllocationShowsEachPiecesHoursOpenAndTheActualClosed)
{
    farm.alloc("a1", monday, "w1", "T", {0, 2});
    const BoardRow& open = row("w1", farm.s);
    ASSERT_EQ(open.blocks.size(), 2u);
    EXPECT_EQ(open.blocks[0].hoursText, "2.5 h");
    EXPECT_EQ(open.blocks[1].hoursText, "3.25 h");
    EXPECT_EQ(open.blocks[0].piece.lane, 0);
    EXPECT_EQ(open.blocks[1].piece.lane, 0);
    EXPECT_EQ(open.blocks[0].colour, "#2b75402b"); // tint of the first top-level area
    EXPECT_EQ(open.blocks[0].tooltip, "Orchard – Pruning");
    EXPECT_FALSE(open.blocks[0].solid);
    EXPECT_EQ(open.totalText, "5.75 h");
    ASSERT_EQ(open.emptyCells.size(), 1u);
    EXPECT_EQ(open.emptyCells[0].third, 1);

    farm.alloc("a1", monday, "w1", "T", {0, 2}, 5.75, "complete").close(monday, "w1");
    const BoardRow& closed = row("w1", farm.s);
    EXPECT_EQ(closed.blocks[0].hoursText, "5.75 h actual");
    EXPECT_EQ(closed.blocks[1].hoursText, "5.75 h actual");
    EXPECT_EQ(closed.blocks[0].colour, "#2b7540");
    EXPECT_TRUE(closed.blocks[0].solid);
    EXPECT_TRUE(closed.blocks[0].complete);
    EXPECT_EQ(closed.button, RowButton::Closed);
}

// Planned hours count a third once however many allocations share it: 2.5 + 2.25 = 4.75 h, not the
// 7 h of both allocations added up. A closed row totals the actual hours instead and is flagged
// when they miss the 8 h day, as 5 + 2.5 does and 6 + 2 doesn't.
TEST_F(BoardRowTest, TotalsCountSharedThirdsOnceAndFlagClosedRowsOffBudget)
{
    farm.alloc("a1", monday, "w1", "T", {0, 1}).alloc("a2", monday, "w1", "U", {1});
    const BoardRow& open = row("w1", farm.s);
    EXPECT_DOUBLE_EQ(open.plannedHours, 4.75);
    EXPECT_EQ(open.totalText, "4.75 h");
    EXPECT_EQ(open.trackLanes, 2);

    struct Case
    {
        double actualA, actualB;
        const char* total;
        bool offBudget;
    };
    for (const Case& c : {Case{5, 2.5, "7.5 h", true}, Case{6, 2, "8 h", false}}) {
        // Works on a copy so that each case starts from the open row.
        Farm f = farm;
        f.alloc("a1", monday, "w1", "T", {0, 1}, c.actualA).alloc("a2", monday, "w1", "U", {1}, c.actualB);
        f.close(monday, "w1");
        const BoardRow& closed = row("w1", f.s);
        EXPECT_EQ(closed.totalText, c.total);
        EXPECT_EQ(closed.totalOffBudget, c.offBudget) << c.total;
    }
}

// A sick mark takes the budget to 0, but the allocation stays in the state and in the total. A
// partial mark keeps the track, and Bob's budget follows the 4 h of the mark rather than his 5 h
// day, ending a quarter hour below the time on site.
TEST_F(BoardRowTest, MarksChangeTheSubLineAndFullDayAbsencesHideTheTrack)
{
    farm.alloc("a1", monday, "w1", "T", {0}).mark(monday, "w1", "sick", std::nullopt, "Phoned in");
    farm.alloc("a2", monday, "w2", "T", {0}).mark(monday, "w2", "partial", 4.0);
    const BoardRow sick = row("w1", farm.s);
    EXPECT_EQ(sick.subLine, "Sick");
    EXPECT_TRUE(sick.absent);
    EXPECT_EQ(sick.outMarkText, "Sick — Phoned in");
    EXPECT_EQ(sick.totalText, "2.5 h"); // the hidden plan still counts
    EXPECT_DOUBLE_EQ(sick.figures.budget, 0);

    const BoardRow partial = row("w2", farm.s);
    EXPECT_EQ(partial.subLine, "Partial day — 4 h on site");
    EXPECT_FALSE(partial.absent);
    EXPECT_DOUBLE_EQ(partial.figures.budget, 3.75);
}

// An allocation without thirds has no place among the blocks, so its actual hours are listed
// apart; a4 has 0 hours and is left out. The two entries share one lane, which with the lane of a1
// makes two.
TEST_F(BoardRowTest, OffPlanHoursGetTheirOwnLane)
{
    farm.alloc("a1", monday, "w1", "T", {0}).alloc("a2", monday, "w1", "U", {}, 1.5);
    farm.alloc("a3", monday, "w1", "missing", {}, 0.5).alloc("a4", monday, "w1", "U", {}, 0.0);
    const BoardRow& r = row("w1", farm.s);
    ASSERT_EQ(r.offPlan.size(), 2u);
    EXPECT_EQ(r.offPlan[0].text, "Weeding · 1.5 h");
    EXPECT_EQ(r.offPlan[1].text, "— · 0.5 h");
    EXPECT_EQ(r.trackLanes, 2);
}

// The clock stands on Monday the 4th. A later row can't be closed out, but one that is already
// closed still shows Closed, as w2 does on the 5th.
TEST_F(BoardRowTest, CloseOutButtonOnlyUpToToday)
{
    farm.close("2025-08-05", "w2");
    struct Case
    {
        const char* date;
        const char* worker;
        RowButton button;
    };
    const Case cases[] = {
        {"2025-08-01", "w1", RowButton::CloseOut},
        {monday, "w1", RowButton::CloseOut},
        {"2025-08-05", "w1", RowButton::None},
        {"2025-08-05", "w2", RowButton::Closed},
    };
    for (const auto& c : cases) {
        const PlanningDay day = buildPlanningDay(farm.s, c.date, m_clock);
        EXPECT_EQ(day.rows.at(day.rowOf(c.worker)).button, c.button) << c.date << " " << c.worker;
    }
}

// Archived workers get no row, so a3 adds no hours and the unclosed row of gone doesn't keep the
// day open later. Bob's a4 belongs to Tuesday and leaves him unplanned here, which gives one
// planned row of two.
TEST(PlanningDay, FooterCountsVisibleRows)
{
    Farm farm;
    farm.node("T", "Pruning").node("U", "Weeding");
    farm.worker("w1", "Ann").worker("w2", "Bob").worker("gone", "Old", std::nullopt, true);
    farm.alloc("a1", monday, "w1", "T", {0, 1}).alloc("a2", monday, "w1", "U", {1});
    farm.alloc("a3", monday, "gone", "T", {2}).alloc("a4", "2025-08-05", "w2", "T", {0});
    farm.close(monday, "w1");
    const PlanningDay day = buildPlanningDay(farm.s, monday, test::clockOn(2025, 8, 6));
    ASSERT_EQ(day.rows.size(), 2u);
    EXPECT_EQ(day.footer.plannedText, "1/2 rows planned · 4.75 h");
    EXPECT_EQ(day.footer.closedText, "1/2 closed out");
    EXPECT_EQ(day.status, DayStatus::Awaiting);
    EXPECT_EQ(day.footer.hint, "Close out each row to close the day");
    EXPECT_EQ(day.title, "Mon 4 Aug");
    EXPECT_EQ(day.subtitle, "August 2025");
    EXPECT_EQ(day.statusLabel, "Awaiting close-out");
    EXPECT_EQ(day.header[0].label, "07:00–09:30 · Start → tea");
    EXPECT_DOUBLE_EQ(day.header[2].share, 3.25 / 8);

    farm.close(monday, "w2");
    const PlanningDay closed = buildPlanningDay(farm.s, monday, test::clockOn(2025, 8, 6));
    EXPECT_FALSE(closed.editable);
    EXPECT_EQ(closed.footer.hint, "Day closed — reopen a row to correct it");
    EXPECT_EQ(closed.rows[0].emptyCells.at(0).buttonText, ""); // no "+" on a closed day
}

// With no rows, "each row is closed" would hold by itself, so this case needs its own answer: the
// day stays editable. The closed row of an archived worker doesn't change that.
TEST(PlanningDay, WithoutActiveWorkersTheDayStaysOpen)
{
    Farm farm;
    farm.worker("gone", "Old", std::nullopt, true).close(monday, "gone");
    const PlanningDay day = buildPlanningDay(farm.s, monday, test::clockOn(2025, 8, 1));
    EXPECT_TRUE(day.rows.empty());
    EXPECT_TRUE(day.editable);
    EXPECT_EQ(day.footer.plannedText, "0/0 rows planned · 0 h");
    EXPECT_EQ(day.footer.closedText, "0/0 closed out");
    EXPECT_EQ(day.footer.hint, "Plan by dragging tasks onto the thirds");
}

// Today is Wednesday and the shown day Thursday. Tuesday is past with an open plan, so it awaits
// close-out, while Wednesday is still only planned. Friday counts as planned although a2 covers no
// thirds: the dot needs an allocation, not planned hours.
TEST(PlanningDay, WeekStripDotsByStatusThenPlans)
{
    Farm farm;
    farm.worker("w1", "Ann").close(monday, "w1");
    farm.alloc("a1", "2025-08-06", "w1", "T", {0}).alloc("a2", "2025-08-08", "w1", "T", {});
    farm.alloc("a3", "2025-08-05", "w1", "T", {0});
    const PlanningDay day = buildPlanningDay(farm.s, "2025-08-07", test::clockOn(2025, 8, 6));
    const DayDot dots[] = {DayDot::Closed,  DayDot::Awaiting, DayDot::Planned, DayDot::None,
                           DayDot::Planned, DayDot::None,     DayDot::None};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(day.week[i].dot, dots[i]) << day.week[i].date;
        EXPECT_EQ(day.week[i].shown, i == 3);
        EXPECT_EQ(day.week[i].weekend, i >= 5);
    }
    EXPECT_EQ(day.week[0].date, monday);
    EXPECT_EQ(day.week[0].weekday, "Mon");
    EXPECT_EQ(day.week[6].dayOfMonth, 10);
}

// Work is grouped by node and taken from the source day only. A wrongly included allocation would
// show in the names: a8 would add Ann to U, and a5 or a9 would add Bob to T.
TEST(CarriedForward, MondayListsFridaysCarriedWorkByNode)
{
    Farm farm;
    farm.node("T", "Pruning").node("U", "Weeding");
    farm.worker("w1", "Ann").worker("w2", "Bob").worker("w3", "Old", std::nullopt, true);
    const char* friday = "2025-08-01";
    farm.alloc("a1", friday, "w1", "T", {0}, 2.0, "carry");
    farm.alloc("a2", friday, "w2", "U", {1}, 1.0, "carry");
    farm.alloc("a3", friday, "w1", "T", {2}, 1.0, "carry"); // Ann again: named once
    farm.alloc("a4", friday, "w3", "T", {1}, 1.0, "carry"); // archived workers are named
    farm.alloc("a5", friday, "w2", "T", {0}, 1.0, "complete");
    farm.alloc("a6", friday, "ghost", "U", {0}, 1.0, "carry"); // no such worker: not named
    farm.alloc("a7", friday, "w1", "missing", {0}, 1.0, "carry");
    farm.alloc("a8", "2025-08-02", "w1", "U", {0}, 1.0, "carry"); // Saturday is skipped
    farm.alloc("a9", monday, "w2", "T", {0}, 1.0, "carry");       // the shown day is not looked at

    EXPECT_EQ(carrySourceDay(monday), friday);
    EXPECT_EQ(carrySourceDay("2025-08-05"), monday);
    const auto entries = carriedForward(farm.s, monday, monday);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].nodeId, "T");
    EXPECT_EQ(entries[0].workerNames, (std::vector<std::string>{"Ann", "Old"}));
    EXPECT_EQ(entries[0].tooltip, "Carried from Fri 1 Aug · Ann, Old");
    EXPECT_EQ(entries[1].nodeId, "U");
    EXPECT_EQ(entries[1].workerNames, (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(entries[2].name, "—");
    EXPECT_EQ(entries[2].sourceDate, friday);
    // Looked back at from another year, the source day names its year.
    EXPECT_EQ(carriedForward(farm.s, monday, "2026-03-02")[1].tooltip, "Carried from Fri 1 Aug 2025 · Bob");
}

// Two gaps of 4 come off the width first: 808 - 8 leaves 800 px for 8 h, 100 px an hour, so the
// columns are 250, 225 and 325 wide. The second starts at 100 + 250 + 4 = 354, the third at 354 +
// 225 + 4 = 583.
TEST(TrackGeometry, PaintingAndHitTestingShareOneLayout)
{
    Farm farm;
    farm.worker("w1", "Ann").alloc("a1", monday, "w1", "T", {0, 1}).alloc("a2", monday, "w1", "U", {1, 2});
    const PlanningDay day = buildPlanningDay(farm.s, monday, test::clockOn(2025, 8, 4));
    const BoardRow& row = day.rows[0];
    ASSERT_EQ(row.trackLanes, 2);
    const double gap = 4;
    const BoardRect track{100, 10, 808, trackHeightFor(row.trackLanes, gap)};
    EXPECT_DOUBLE_EQ(track.h, 56);
    const TrackGeometry g = trackGeometry(row, track, gap);
    EXPECT_EQ(g.columns[0], (BoardRect{100, 10, 250, 56}));
    EXPECT_EQ(g.columns[1], (BoardRect{354, 10, 225, 56}));
    EXPECT_EQ(g.columns[2], (BoardRect{583, 10, 325, 56}));
    // A piece also covers the gap between its columns: 225 + 4 + 325 = 554. Lanes are 26 high, so
    // lane 1 starts at 10 + 26 + 4 = 40.
    EXPECT_EQ(g.pieceRect(row.layout.pieces[1]), (BoardRect{354, 40, 554, 26}));
    EXPECT_EQ(g.columnsRect(1, 2), (BoardRect{354, 10, 554, 56}));

    struct Case
    {
        double x, y;
        bool editable;
        int piece;
        BlockZone zone;
    };
    // a1 runs from x 100 to 579 in lane 0. Its edge and grip zones exist only while the day is
    // editable; otherwise x 115 is plain body. At x 700 lane 0 is empty, so y 20 misses while y 50
    // hits a2 in lane 1.
    const Case cases[] = {
        {101, 20, true, 0, BlockZone::LeftEdge}, {115, 20, true, 0, BlockZone::Grip},
        {300, 20, true, 0, BlockZone::Body},     {575, 20, true, 0, BlockZone::RightEdge},
        {115, 20, false, 0, BlockZone::Body},    {700, 50, true, 1, BlockZone::Body},
        {700, 20, true, -1, BlockZone::Body},    {300, 37, true, -1, BlockZone::Body}, // gap between lanes
    };
    for (const auto& c : cases) {
        const auto hit = blockAt(g, row.layout, c.x, c.y, c.editable);
        if (c.piece < 0) {
            EXPECT_FALSE(hit) << c.x << "," << c.y;
            continue;
        }
        ASSERT_TRUE(hit) << c.x << "," << c.y;
        EXPECT_EQ(hit->piece, c.piece) << c.x;
        EXPECT_EQ(hit->zone, c.zone) << c.x;
    }
}

TEST(Reorder, DropsBeforeTheRowOrTheNextOne)
{
    Farm farm;
    farm.worker("A", "Ann").worker("B", "Bob").worker("C", "Cat");
    const PlanningDay day = buildPlanningDay(farm.s, monday, test::clockOn(2025, 8, 4));
    struct Case
    {
        const char* dragged;
        int row;
        bool lower;
        std::optional<Json> before; // none: no event
    };
    // A drop on the lower half of a row means before the next one. After the last row that is a
    // JSON null, which still makes an event; an empty optional means none. No event comes when the
    // row would stay in place, as B dropped below A, or when the index is past the end, as 3 is
    // with three rows.
    const Case cases[] = {
        {"C", 0, false, Json("A")},    {"A", 1, true, Json("C")},    {"A", 2, true, Json(nullptr)},
        {"A", 0, false, std::nullopt}, {"B", 0, true, std::nullopt}, {"A", 3, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto draft = reorderDraft(day, c.dragged, c.row, c.lower);
        ASSERT_EQ(draft.has_value(), c.before.has_value()) << c.dragged << c.row;
        if (!draft)
            continue;
        EXPECT_EQ(draft->type, "worker.moved");
        EXPECT_EQ(draft->entityId, c.dragged);
        EXPECT_EQ(draft->payload.at("beforeId"), *c.before);
    }
    const EventDraft reopen = reopenRowDraft(monday, "B");
    EXPECT_EQ(reopen.type, "day.row_reopened");
    EXPECT_EQ(reopen.entityId, "2025-08-04/B");
    EXPECT_TRUE(reopen.payload.empty());
}

} // namespace
} // namespace ht
