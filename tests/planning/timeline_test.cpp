/*
 * Checks how a worker's close-out day is drawn as a bar and edited by dragging on it. A draft of
 * lines plus a day mark yields figures, the figures yield bar geometry, and a drag started from
 * that geometry writes new hours or a new mark into the draft. Drags keep the state of the press,
 * so the tests move them several times and compare the draft after each move. Geometry is a
 * snapshot and has to be built again once the draft has changed.
 */
#include "planning/board_fixture.h"

#include "planning/close_out_draft.h"
#include "planning/timeline_drags.h"
#include "planning/timeline_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ht {
namespace {

using test::Farm;
using test::farmOf;
using test::monday;

TEST(DayTimeline, BoundsOfTheWorkersThirds)
{
    Farm farm = farmOf();
    farm.worker("w2", "Short", 2.0);
    const auto bounds = [&](const char* id) {
        return thirdBounds(workerThirds(farm.s.normalDay, farm.s.workers.find(id)));
    };
    // Bounds count budget hours, not clock hours: 09:30 to 12:00 is 2.5 h on the clock but adds
    // only 2.25, because the tea break is left out. For w2 both bounds sit at 2, so the third
    // between tea and lunch holds no hours.
    EXPECT_EQ(bounds("w1"), (std::vector<ThirdBound>{{2.5, "tea", "09:30"}, {4.75, "lunch", "12:00"}}));
    EXPECT_EQ(bounds("w2"), (std::vector<ThirdBound>{{2, "tea", "09:00"}, {2, "lunch", "09:45"}}));
}

// Lines A 2.5 and B 5.5 on the default normal day, an actual bar 400 px wide.
struct TimelineRig
{
    // With 8 h across 400 px, one hour is 50 px: A covers 0 to 125 and B covers 125 to 400. Most
    // pixel distances below rest on this scale.
    Farm farm = farmOf();
    CloseOutDraft draft{
        monday, "w1", {}, {{"A", {}, "t1", 2.5, 2.5, "carry"}, {"B", {}, "t2", 5.5, 5.5, "carry"}}};

    CloseOutFigures figures() const { return closeOutFigures(farm.s, draft); }
    ActualBarGeometry bar() const
    {
        // Figures are computed anew on each call, so a changed line or mark shows up in the next
        // bar.
        const CloseOutFigures f = figures();
        return actualBarGeometry(draft.lines, f.figures.budget, f.normal.budget,
                                 thirdBounds(workerThirds(farm.s.normalDay, nullptr)), {0, 0, 400, 22});
    }
    std::vector<double> hours() const
    {
        std::vector<double> h;
        for (const CloseOutLine& line : draft.lines)
            h.push_back(line.actual);
        return h;
    }
    // Presses the day-end handle and moves by dx pixels.
    void dragDayEnd(double dx)
    {
        // Each call is a press of its own, measured from the bar as the draft stands now. Two
        // calls in a row therefore add up, unlike two moves of one drag. The bar must have a
        // day-end handle.
        const ActualBarGeometry g = bar();
        const DayEdgeDrag drag = startDayEdgeDrag(draft, figures(), g.dayEnd()->x, g.pixelsPerHour());
        moveDayEdgeDrag(drag, g.dayEnd()->x + dx, draft);
    }
};

TEST(DayTimeline, EdgeDragSnapsFromThePressAndKeepsThePair)
{
    // The left line's hours snap to quarters, with halves going up, and the right line takes the
    // rest of the 8 h. 30 px is 0.6 h, so 3.1 becomes 3. 6.25 px is 0.125 h: 2.625 goes up to
    // 2.75, while -6.25 gives 2.375, which goes back up to 2.5. Just beyond that, -6.3 reaches
    // 2.25. Neither line drops below 0.
    const std::pair<double, std::vector<double>> cases[] = {
        {30, {3, 5}},         {-200, {0, 8}},      {400, {8, 0}},        {5, {2.5, 5.5}},
        {6.25, {2.75, 5.25}}, {-6.25, {2.5, 5.5}}, {-6.3, {2.25, 5.75}},
    };
    for (const auto& [dx, expected] : cases) {
        TimelineRig rig;
        const ActualBarGeometry g = rig.bar();
        ASSERT_EQ(g.handles[0].x, 125);
        // 3 px beside the handle still counts as the edge, although the point lies on B's segment.
        EXPECT_EQ(actualBarHit(g, 128, 10), (TimelineHit{TimelinePart::Edge, 0}));
        const EdgeDrag drag = startEdgeDrag(rig.draft, 0, 125, g.bar.w, g.hours);
        moveEdgeDrag(drag, 125 + 77, rig.draft); // an earlier move does not count
        moveEdgeDrag(drag, 125 + dx, rig.draft);
        EXPECT_EQ(rig.hours(), expected) << "dx " << dx;
    }
}

TEST(DayTimeline, WhereNoPieceLiesTheBarHitsNothing)
{
    // Hovering there shows no tooltip, and no line is looked up.
    TimelineRig rig;
    const ActualBarGeometry g = rig.bar();
    const std::pair<double, double> outside[] = {{200, -4}, {200, 30}, {-20, 10}, {430, 10}, {60, 23}};
    for (const auto& [x, y] : outside)
        EXPECT_EQ(actualBarHit(g, x, y), TimelineHit{}) << x << "," << y;
    EXPECT_EQ(TimelineHit{}.part, TimelinePart::None);
    EXPECT_EQ(actualBarHit(g, 300, 10), (TimelineHit{TimelinePart::Segment, 1}));
}

TEST(DayTimeline, EdgeAfterTheLastLineTradesWithTheRemainder)
{
    TimelineRig rig;
    rig.draft.lines[1].actual = 3.5; // 2 h left to place
    ActualBarGeometry g = rig.bar();
    ASSERT_EQ(g.handles.size(), 3u); // A|B, B|left, day end
    const TimelineHandle edge = g.handles[1];
    ASSERT_EQ(edge.line, 1);
    const EdgeDrag drag = startEdgeDrag(rig.draft, 1, edge.x, g.bar.w, g.hours);
    // 300 px would add 6 h, but only the 2 h left can be taken, so B stops at 3.5 + 2 = 5.5.
    moveEdgeDrag(drag, edge.x + 300, rig.draft);
    EXPECT_EQ(rig.hours(), (std::vector<double>{2.5, 5.5}));
    // Counted from the press again: 1 h less than 3.5, not less than the 5.5 of the previous move.
    moveEdgeDrag(drag, edge.x - 50, rig.draft);
    EXPECT_EQ(rig.hours(), (std::vector<double>{2.5, 2.5}));
}

TEST(DayTimeline, DayEndDragShortensAndRestoresTheDay)
{
    struct Case
    {
        const char* name;
        double dx;
        std::vector<double> hours;
        std::optional<std::string> kind;
        double markHours;
        double budget;
        double shortened;
        double left;
    };
    // Mark hours are time on site, breaks included. The drag sets them to the hours kept on the
    // lines plus 1 h of breaks: 6 + 1 = 7 and 4 + 1 = 5. A 5 h stay loses only 0.25 h to breaks,
    // so its budget is 4.75 and 0.75 stays left to place. Shortened is 8 minus the budget. In the
    // last case B is used up, but A keeps its 2.5 h.
    const Case cases[] = {
        {"100 px: partial 7 h", -100, {2.5, 3.5}, "partial", 7, 6, 2, 0},
        {"200 px: partial 5 h, 0.75 left", -200, {2.5, 1.5}, "partial", 5, 4.75, 3.25, 0.75},
        {"back to the start", 0, {2.5, 5.5}, std::nullopt, 4, 8, 0, 0},
        {"right from a normal day", 120, {2.5, 5.5}, std::nullopt, 4, 8, 0, 0},
        {"never past the last line", -1000, {2.5, 0}, "partial", 3.5, 3.25, 4.75, 0.75},
    };
    for (const Case& c : cases) {
        TimelineRig rig;
        rig.dragDayEnd(c.dx);
        EXPECT_EQ(rig.hours(), c.hours) << c.name;
        EXPECT_EQ(rig.draft.mark.kind, c.kind) << c.name;
        EXPECT_EQ(rig.draft.mark.hours, c.markHours) << c.name;
        const CloseOutFigures f = rig.figures();
        const TimelineHours h = timelineHours(rig.draft.lines, f.figures.budget, f.normal.budget);
        EXPECT_DOUBLE_EQ(f.figures.budget, c.budget) << c.name;
        EXPECT_DOUBLE_EQ(h.shortened, c.shortened) << c.name;
        EXPECT_DOUBLE_EQ(h.leftToPlace, c.left) << c.name;
    }
}

TEST(DayTimeline, ADragBackRestoresTheMarkOfThePress)
{
    TimelineRig rig;
    rig.draft.mark = {"partial", 8.5, "left early"};
    const ActualBarGeometry g = rig.bar();
    const DayEdgeDrag drag = startDayEdgeDrag(rig.draft, rig.figures(), g.dayEnd()->x, g.pixelsPerHour());
    moveDayEdgeDrag(drag, g.dayEnd()->x - 150, rig.draft);
    EXPECT_EQ(rig.draft.mark.kind, "partial");
    // 2 px is less than half a quarter-hour step, so this counts as no change. The whole mark of
    // the press must return, hours and note included, not a mark worked out afresh.
    moveDayEdgeDrag(drag, g.dayEnd()->x + 2, rig.draft);
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 8.5, "left early"}));
}

TEST(DayTimeline, LengtheningAPartialDayStopsAtTheHoursItLacks)
{
    TimelineRig rig;
    rig.draft.lines.clear();
    rig.draft.mark = {"partial", 4, ""};
    // 4 h on site give a budget of 3.75, so 4.25 h are missing and the mark stops at 4 + 4.25 =
    // 8.25. That stay now also contains lunch, which is why the budget comes to 7.25 and not 8.
    rig.dragDayEnd(+1000);
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 8.25, ""}));
    const CloseOutFigures f = rig.figures();
    EXPECT_EQ(f.figures.leftAt, "15:15");
    EXPECT_DOUBLE_EQ(f.figures.budget, 7.25);
    rig.dragDayEnd(+1000); // a second drag reaches the normal day
    EXPECT_FALSE(rig.draft.mark.kind);
    // Only the kind is cleared; the hours keep their last partial value.
    EXPECT_EQ(rig.draft.mark.hours, 8.25);
}

TEST(DayTimeline, ShorteningUsesTheRemainderFirst)
{
    TimelineRig rig;
    rig.draft.lines[1].actual = 3.5; // 6 h on lines, 2 left
    // One hour to the left comes out of the 2 h not yet placed, so both lines keep their hours.
    // The new budget of 7 plus 1 h of breaks gives the mark of 8.
    rig.dragDayEnd(-rig.bar().pixelsPerHour());
    EXPECT_EQ(rig.hours(), (std::vector<double>{2.5, 3.5}));
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 8, ""}));
}

TEST(DayTimeline, ShorteningAnAbsenceNeverGoesBelowNoTimeOnSite)
{
    for (const char* kind : {"sick", "vacation", "no_show"}) {
        TimelineRig rig;
        rig.draft.mark = {kind, 4, ""};
        const ActualBarGeometry g = rig.bar();
        // Budget 0: the whole normal budget shows as shortened, the lines beyond it.
        EXPECT_DOUBLE_EQ(g.hours.shortened, 8) << kind;
        // 8 h shortened plus 8 h on the lines, so an hour is only 25 px wide here.
        EXPECT_DOUBLE_EQ(g.hours.span, 16) << kind;
        rig.dragDayEnd(-100);
        EXPECT_EQ(rig.draft.mark, (DraftMark{kind, 4, ""})) << kind;
        EXPECT_EQ(rig.hours(), (std::vector<double>{2.5, 5.5})) << kind;
        rig.dragDayEnd(+50); // 2 h to the right makes a partial day by the rule
        EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 2, ""})) << kind;
    }
    // A partial day with more on its lines than its time on site stops at 0 on site.
    TimelineRig rig;
    rig.draft.mark = {"partial", 2, ""};
    rig.dragDayEnd(-1000);
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 0, ""}));
    EXPECT_GE(rig.hours().back(), 0);
}

TEST(DayTimeline, ReorderSwapsAfterHalfTheNeighbour)
{
    TimelineRig rig;
    const ActualBarGeometry g = rig.bar();
    EXPECT_EQ(actualBarHit(g, 60, 10), (TimelineHit{TimelinePart::Segment, 0}));
    auto drag = startReorderDrag(rig.draft, 0, 60, g.pixelsPerHour());
    ASSERT_TRUE(drag);
    // Exactly half of B's 275 px is not enough; the swap needs more than 137.5.
    EXPECT_FALSE(moveReorderDrag(*drag, 60 + 137.5, rig.draft));
    EXPECT_EQ(drag->offset, 137.5);
    EXPECT_EQ(rig.draft.lines[0].key, "A");
    EXPECT_TRUE(moveReorderDrag(*drag, 60 + 138, rig.draft));
    EXPECT_EQ(rig.draft.lines[0].key, "B");
    // The drag follows its line to the new place, and its origin moves to the pointer at 198.
    EXPECT_EQ(drag->index, 1);
    EXPECT_EQ(drag->offset, 0);
    // Measured from the swap now: the last segment has no right neighbour,
    // and going back takes half of B's 275 px.
    EXPECT_FALSE(moveReorderDrag(*drag, 198 + 1000, rig.draft));
    EXPECT_FALSE(moveReorderDrag(*drag, 198 - 137, rig.draft));
    EXPECT_TRUE(moveReorderDrag(*drag, 198 - 138, rig.draft));
    EXPECT_EQ(rig.draft.lines[0].key, "A");

    rig.draft.lines.pop_back();
    // A single line has nothing to swap with, so no drag starts.
    EXPECT_FALSE(startReorderDrag(rig.draft, 0, 60, 50));
}

TEST(DayTimeline, GeometryOfTheBars)
{
    TimelineRig rig;
    // A line of 0 hours keeps a 3 px segment and an edge handle when a line follows.
    rig.draft.lines[0].actual = 0;
    rig.draft.lines[1].actual = 8;
    ActualBarGeometry g = rig.bar();
    ASSERT_EQ(g.pieces.size(), 2u);
    EXPECT_EQ(g.pieces[0].rect.w, 3);
    // The 3 px minimum is taken from the other segment, so the pieces still fill 400 px.
    EXPECT_DOUBLE_EQ(g.pieces[1].rect.w, 397);
    ASSERT_EQ(g.handles.size(), 2u);
    EXPECT_EQ(g.handles[0].x, 3);
    // Tea at 2.5 of 8 h, lunch at 4.75.
    ASSERT_EQ(g.marks.size(), 2u);
    // Marks follow the hour scale of 50 px and are not shifted by the widened empty line.
    EXPECT_EQ(g.marks[0].x, 125);
    EXPECT_EQ(g.marks[1].x, 237.5);

    // Nothing planned on a normal day: the remainder piece of 8 h and the day end;
    // the planned bar is one unplanned piece.
    rig.draft.lines.clear();
    g = rig.bar();
    ASSERT_EQ(g.pieces.size(), 1u);
    EXPECT_EQ(g.pieces[0].kind, TimelinePieceKind::Remainder);
    EXPECT_EQ(g.pieces[0].hours, 8);
    ASSERT_EQ(g.handles.size(), 1u);
    EXPECT_EQ(g.handles[0].kind, TimelineHandleKind::DayEnd);
    // The day end is not a line, hence the index -1.
    EXPECT_EQ(actualBarHit(g, 396, 3), (TimelineHit{TimelinePart::DayEnd, -1}));
    const PlannedBarGeometry planned = plannedBarGeometry(rig.draft.lines, 8, {}, {0, 0, 400, 16});
    ASSERT_EQ(planned.pieces.size(), 1u);
    EXPECT_EQ(planned.pieces[0].kind, TimelinePieceKind::Unplanned);
    EXPECT_EQ(planned.pieces[0].rect.w, 400);

    // A lone partial day of 0 on site with nothing on it: nothing to place.
    g = actualBarGeometry({}, 0, 0, {}, {0, 0, 400, 22});
    EXPECT_TRUE(g.empty);
    EXPECT_TRUE(g.handles.empty());
}

TEST(DayTimeline, PlannedBarSharesTheWidthBetweenGaps)
{
    const std::vector<CloseOutLine> lines{
        {"A", {}, "t1", 2.5, 0, "carry"}, {"N", {}, "a2", 0, 3, "carry"}, {"B", {}, "t2", 3.25, 0, "carry"}};
    // Two gaps of 2 px leave 400 of the 404 px for 8 h, again 50 px an hour: A is 125 wide and B
    // starts at 127. N has actual hours but none planned, so it gets no piece, yet B keeps its
    // index 2 in the list of lines.
    const PlannedBarGeometry g = plannedBarGeometry(lines, 8, {}, {0, 0, 404, 16});
    ASSERT_EQ(g.pieces.size(), 3u); // A, B, then 2.25 unplanned
    EXPECT_EQ(g.pieces[0].line, 0);
    EXPECT_EQ(g.pieces[1].line, 2);
    EXPECT_DOUBLE_EQ(g.pieces[0].rect.w, 125);
    EXPECT_DOUBLE_EQ(g.pieces[1].rect.x, 127);
    EXPECT_DOUBLE_EQ(g.pieces[2].hours, 2.25);
    EXPECT_DOUBLE_EQ(g.pieces[2].rect.right(), 404);
}

} // namespace
} // namespace ht
