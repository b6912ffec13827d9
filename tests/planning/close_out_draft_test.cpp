#include "planning/board_fixture.h"

#include "planning/close_out_draft.h"
#include "planning/timeline_geometry.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <map>

namespace ht {
namespace {

using test::Farm;
using test::monday;

// A farm on the default day: worker w1, area a1 (the default area when
// asked) with tasks t1 and t2, and a second area a2.
Farm farmOf(bool defaultArea = true)
{
    Farm farm;
    farm.worker("w1", "Ann Dube")
        .node("a1", "Yard", "area")
        .node("t1", "Pruning", "task", "a1")
        .node("t2", "Weeding", "task", "a1")
        .node("a2", "Orchard", "area");
    if (defaultArea)
        farm.s.defaultAreaId = "a1";
    return farm;
}

// Each draft as "type entity payload", new "alc" ids read as new1, new2, …
std::vector<std::string> describeBatch(const std::vector<EventDraft>& drafts)
{
    std::map<std::string, std::string> fresh;
    std::vector<std::string> out;
    for (const EventDraft& d : drafts) {
        std::string id = d.entityId;
        if (id.rfind("alc-", 0) == 0)
            id = fresh.try_emplace(id, "new" + std::to_string(fresh.size() + 1)).first->second;
        Json payload = d.payload;
        payload.erase("date");
        payload.erase("workerId");
        out.push_back(d.type + " " + id + " " + payload.dump());
    }
    return out;
}

const FixedClock clock = test::clockOn(2025, 8, 4);
const std::string row = rowKey(monday, "w1");

// ---- Opening ---------------------------------------------------------------

TEST(CloseOutOpen, TwoAllocationsOfOneTaskMergeAndTheBatchRecordsInOrder)
{
    Farm farm = farmOf();
    farm.alloc("x1", monday, "w1", "t1", {0}).alloc("x2", monday, "w1", "t1", {2});
    const CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_EQ(draft.lines[0], (CloseOutLine{"t1", {"x1", "x2"}, "t1", 5.75, 5.75, "carry"}));
    EXPECT_FALSE(draft.mark.kind);
    EXPECT_EQ(draft.mark.hours, 4);

    const CloseOutFigures f = closeOutFigures(farm.s, draft);
    EXPECT_DOUBLE_EQ(f.remainder, 2.25);
    EXPECT_EQ(f.note, CloseOutNote::Remainder);

    const std::vector<std::string> expected{
        "attendance.marked " + row + R"( {"kind":null})",
        R"(alloc.planned x1 {"nodeId":"t1","thirds":[0,2]})",
        "alloc.removed x2 {}",
        R"(alloc.actual x1 {"hours":5.75})",
        R"(alloc.disposition x1 {"disposition":"carry"})",
        R"(alloc.planned new1 {"nodeId":"a1","thirds":[]})",
        R"(alloc.actual new1 {"hours":2.25})",
        R"(alloc.disposition new1 {"disposition":"complete"})",
        "day.row_closed " + row + " {}",
    };
    EXPECT_EQ(describeBatch(closeOutBatch(farm.s, draft, clock)), expected);
}

TEST(CloseOutOpen, ProposesRecordedHoursPlannedHoursAndTheLastDisposition)
{
    Farm farm = farmOf();
    farm.mark(monday, "w1", "partial", std::nullopt, "dentist")
        .alloc("x1", monday, "w1", "t1", {0, 1})                         // never closed: 4.75 planned
        .alloc("x2", monday, "w1", "t2", {2}, 0.0)                       // a recorded 0 stays 0
        .alloc("x3", monday, "w1", "a2", {}, 1.5, "complete")            // off plan: recorded hours only
        .alloc("x4", monday, "w1", "t1", {2}, 1.0, "complete")           // merged into t1's line
        .alloc("x5", monday, "w1", "t1", {}, std::nullopt, std::nullopt) // no thirds, no hours
        .alloc("y1", "2025-08-05", "w1", "t1", {0});                     // another day
    const CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    EXPECT_EQ(draft.mark, (DraftMark{"partial", 4, "dentist"}));
    ASSERT_EQ(draft.lines.size(), 3u);
    EXPECT_EQ(draft.lines[0], (CloseOutLine{"t1", {"x1", "x4", "x5"}, "t1", 8, 5.75, "complete"}));
    EXPECT_EQ(draft.lines[1], (CloseOutLine{"t2", {"x2"}, "t2", 3.25, 0, "carry"}));
    EXPECT_EQ(draft.lines[2], (CloseOutLine{"a2", {"x3"}, "a2", 0, 1.5, "complete"}));
}

// ---- Adding a line ---------------------------------------------------------------

TEST(CloseOutAddLine, DividesTheDayInQuarterHours)
{
    struct Case
    {
        std::vector<double> before;
        std::vector<double> after;
    };
    const Case cases[] = {
        {{}, {8}},
        {{8}, {4, 4}},
        {{6}, {4, 4}},
        {{5, 3}, {3.25, 2, 2.75}},
        {{2.5, 2.25, 3.25}, {2, 1.75, 2.5, 1.75}},
        {{10}, {5, 5}}, // overtime keeps its total
        {{0, 0}, {0, 0, 8}},
    };
    for (const Case& c : cases) {
        CloseOutDraft draft{monday, "w1", {}, {}};
        for (std::size_t i = 0; i < c.before.size(); ++i)
            draft.lines.push_back(
                {"k" + std::to_string(i), {}, "n" + std::to_string(i), 0, c.before[i], "carry"});
        ASSERT_TRUE(addCloseOutLine(draft, "picked", 8));
        std::vector<double> after;
        for (const CloseOutLine& line : draft.lines)
            after.push_back(line.actual);
        EXPECT_EQ(after, c.after) << "from " << c.before.size() << " lines";
        const CloseOutLine& added = draft.lines.back();
        EXPECT_EQ(added.key, "new-" + std::to_string(c.before.size()) + "-picked");
        EXPECT_EQ(added.disposition, "carry");
        EXPECT_EQ(added.planned, 0);
        EXPECT_TRUE(added.allocIds.empty());
    }
}

TEST(CloseOutAddLine, ANodeWithALineChangesNothing)
{
    Farm farm = farmOf();
    farm.alloc("x1", monday, "w1", "t1", {0});
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    const CloseOutDraft before = draft;
    EXPECT_FALSE(addCloseOutLine(draft, "t1", 8));
    EXPECT_EQ(draft, before);
}

// ---- Figures and the batch -----------------------------------------------------------

struct BatchCase
{
    const char* name;
    bool defaultArea;
    DraftMark mark;
    std::vector<std::pair<std::string, double>> added; // node, hours
    CloseOutNote note;
    std::string progress;
    std::vector<std::string> batch;
};

TEST(CloseOutBatch, MarksRemainderOvertimeAndNotes)
{
    const std::string none = "attendance.marked " + row + R"( {"kind":null})";
    const std::string closed = "day.row_closed " + row + " {}";
    const BatchCase cases[] = {
        {"nothing planned, default area",
         true,
         {},
         {},
         CloseOutNote::Remainder,
         "0 / 8 h",
         {none, R"(alloc.planned new1 {"nodeId":"a1","thirds":[]})", R"(alloc.actual new1 {"hours":8.0})",
          R"(alloc.disposition new1 {"disposition":"complete"})", closed}},
        {"nothing planned, no default area",
         false,
         {},
         {},
         CloseOutNote::Remainder,
         "0 / 8 h",
         {none, closed}},
        {"a remainder of 0.01 is balanced and books nothing",
         true,
         {},
         {{"a2", 7.99}},
         CloseOutNote::Balanced,
         "7.99 / 8 h",
         {none, R"(alloc.planned new1 {"nodeId":"a2","thirds":[]})", R"(alloc.actual new1 {"hours":7.99})",
          R"(alloc.disposition new1 {"disposition":"carry"})", closed}},
        {"sick with hours: all overtime, the mark keeps its drafted hours",
         true,
         {"sick", 4, "flu"},
         {{"a2", 3}},
         CloseOutNote::Overtime,
         "3 / 0 h",
         {"attendance.marked " + row + R"( {"kind":"sick","hours":4.0,"note":"flu"})",
          R"(alloc.planned new1 {"nodeId":"a2","thirds":[]})", R"(alloc.actual new1 {"hours":3.0})",
          R"(alloc.disposition new1 {"disposition":"carry"})",
          "day.row_closed " + row + R"( {"overtime":3.0})"}},
        {"sick with no hours left: no overtime",
         true,
         {"sick", 4, ""},
         {{"a2", 0}},
         CloseOutNote::Balanced,
         "0 / 0 h",
         {"attendance.marked " + row + R"( {"kind":"sick","hours":4.0})",
          R"(alloc.planned new1 {"nodeId":"a2","thirds":[]})", R"(alloc.actual new1 {"hours":0.0})",
          R"(alloc.disposition new1 {"disposition":"carry"})", closed}},
    };
    for (const BatchCase& c : cases) {
        const Farm farm = farmOf(c.defaultArea);
        CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        draft.mark = c.mark;
        for (const auto& [node, hours] : c.added) {
            addCloseOutLine(draft, node, 8);
            draft.lines.back().actual = hours;
        }
        const CloseOutFigures f = closeOutFigures(farm.s, draft);
        EXPECT_EQ(f.note, c.note) << c.name;
        EXPECT_EQ(progressText(f), c.progress) << c.name;
        EXPECT_EQ(describeBatch(closeOutBatch(farm.s, draft, clock)), c.batch) << c.name;
    }
}

TEST(CloseOutBatch, NoteTextsNameTheDefaultAreaOrFallBack)
{
    Farm farm = farmOf();
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    NoteText text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.before + "[" + text.bold + "]" + text.after, "8 h remainder → [Yard]");
    farm.s.defaultAreaId = "gone";
    text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.before + "[" + text.bold + "]" + text.after,
              "8 h remainder → []unassigned (no default area)");
    addCloseOutLine(draft, "a2", 8);
    draft.lines[0].actual = 9.5;
    text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.after, "1.5 h beyond the normal day — recorded as overtime.");
}

TEST(CloseOutBatch, ADefaultAreaThatNoLongerExistsTakesNoHours)
{
    // Deleted on another device and merged, or a task's id: hours booked
    // there would show in no tree or report, so the remainder stays unassigned.
    for (const char* missing : {"gone", "t1"}) {
        Farm farm = farmOf();
        farm.s.defaultAreaId = missing;
        const CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        EXPECT_EQ(describeBatch(closeOutBatch(farm.s, draft, clock)),
                  (std::vector<std::string>{"attendance.marked " + row + R"( {"kind":null})",
                                            "day.row_closed " + row + " {}"}))
            << missing;
        EXPECT_EQ(remainderArea(farm.s), nullptr) << missing;
    }
}

TEST(CloseOutBatch, PartialDayFiguresFollowTheDraftMark)
{
    const Farm farm = farmOf();
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    draft.mark.kind = "partial";
    const CloseOutFigures f = closeOutFigures(farm.s, draft);
    EXPECT_EQ(f.figures, (DayFigures{4, 0.25, 3.75, "11:00"}));
    EXPECT_EQ(f.normal.budget, 8);
}

TEST(CloseOutBatch, CompleteMarksOnlyOpenTasksDone)
{
    Farm farm = farmOf();
    farm.s.nodes.set("t2", Node{"t2", "task", "a1", "Weeding", "done", false});
    farm.alloc("x1", monday, "w1", "t1", {0})
        .alloc("x2", monday, "w1", "t2", {1})
        .alloc("x3", monday, "w1", "a2", {2});
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    for (CloseOutLine& line : draft.lines)
        line.disposition = "complete";
    std::vector<std::string> states;
    for (const EventDraft& d : closeOutBatch(farm.s, draft, clock))
        if (d.type == "task.state")
            states.push_back(d.entityId + " " + d.payload.dump());
    EXPECT_EQ(states, std::vector<std::string>{R"(t1 {"state":"done"})"});
}

TEST(CloseOutBatch, UndoOfTheBatchRestoresTheRow)
{
    Farm farm = farmOf();
    farm.alloc("x1", monday, "w1", "t1", {0}).alloc("x2", monday, "w1", "t1", {2});
    const FarmState before = farm.s;
    const std::vector<EventDraft> batch =
        closeOutBatch(before, openCloseOutDraft(before, monday, "w1"), clock);
    EXPECT_EQ(batchLabel(batch), "close-out");
    FarmState after = before;
    for (const EventDraft& d : batch)
        applyEvent(after, d.type, d.entityId, d.payload);
    EXPECT_TRUE(after.closedRows.contains(row));
    EXPECT_FALSE(after.allocations.contains("x2"));
    for (const EventDraft& d : inverseBatch(before, batch))
        applyEvent(after, d.type, d.entityId, d.payload);
    EXPECT_FALSE(after.closedRows.contains(row));
    EXPECT_FALSE(after.attendance.contains(row));
    const Allocation* x1 = after.allocations.find("x1");
    const Allocation* x2 = after.allocations.find("x2");
    ASSERT_TRUE(x1 && x2);
    EXPECT_EQ(x1->thirds, std::vector<int>{0});
    EXPECT_EQ(x2->thirds, std::vector<int>{2});
    EXPECT_FALSE(x1->actual);
    EXPECT_FALSE(x1->disposition);
}

TEST(CloseOutEdits, HoursFromTextReadsWholeNumbersOnly)
{
    const std::pair<const char*, double> cases[] = {
        {"2.5", 2.5},
        {" 3 ", 3},
        {"+1.25", 1.25},
        {"", 0},
        {"abc", 0},
        {"2.5h", 0},
        {"-3", 0},
        {"inf", 0},
        {"nan", 0},
        {"1e400", 0},
        {"0.3333333", 0.3333333},
    };
    for (const auto& [text, hours] : cases)
        EXPECT_EQ(hoursFromText(text), hours) << text;
}

// ---- The day timeline --------------------------------------------------------------

TEST(DayTimeline, BoundsOfTheWorkersThirds)
{
    Farm farm = farmOf();
    farm.worker("w2", "Short", 2.0);
    const auto bounds = [&](const char* id) {
        return thirdBounds(workerThirds(farm.s.normalDay, farm.s.workers.find(id)));
    };
    EXPECT_EQ(bounds("w1"), (std::vector<ThirdBound>{{2.5, "tea", "09:30"}, {4.75, "lunch", "12:00"}}));
    EXPECT_EQ(bounds("w2"), (std::vector<ThirdBound>{{2, "tea", "09:00"}, {2, "lunch", "09:45"}}));
}

// Lines A 2.5 and B 5.5 on the default normal day, an actual bar 400 px wide.
struct TimelineRig
{
    Farm farm = farmOf();
    CloseOutDraft draft{
        monday, "w1", {}, {{"A", {}, "t1", 2.5, 2.5, "carry"}, {"B", {}, "t2", 5.5, 5.5, "carry"}}};

    CloseOutFigures figures() const { return closeOutFigures(farm.s, draft); }
    ActualBarGeometry bar() const
    {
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
        const ActualBarGeometry g = bar();
        const DayEdgeDrag drag = startDayEdgeDrag(draft, figures(), g.dayEnd()->x, g.pixelsPerHour());
        moveDayEdgeDrag(drag, g.dayEnd()->x + dx, draft);
    }
};

TEST(DayTimeline, EdgeDragSnapsFromThePressAndKeepsThePair)
{
    const std::pair<double, std::vector<double>> cases[] = {
        {30, {3, 5}},         {-200, {0, 8}},      {400, {8, 0}},        {5, {2.5, 5.5}},
        {6.25, {2.75, 5.25}}, {-6.25, {2.5, 5.5}}, {-6.3, {2.25, 5.75}},
    };
    for (const auto& [dx, expected] : cases) {
        TimelineRig rig;
        const ActualBarGeometry g = rig.bar();
        ASSERT_EQ(g.handles[0].x, 125);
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
    moveEdgeDrag(drag, edge.x + 300, rig.draft);
    EXPECT_EQ(rig.hours(), (std::vector<double>{2.5, 5.5}));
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
    moveDayEdgeDrag(drag, g.dayEnd()->x + 2, rig.draft);
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 8.5, "left early"}));
}

TEST(DayTimeline, LengtheningAPartialDayStopsAtTheHoursItLacks)
{
    TimelineRig rig;
    rig.draft.lines.clear();
    rig.draft.mark = {"partial", 4, ""};
    rig.dragDayEnd(+1000);
    EXPECT_EQ(rig.draft.mark, (DraftMark{"partial", 8.25, ""}));
    const CloseOutFigures f = rig.figures();
    EXPECT_EQ(f.figures.leftAt, "15:15");
    EXPECT_DOUBLE_EQ(f.figures.budget, 7.25);
    rig.dragDayEnd(+1000); // a second drag reaches the normal day
    EXPECT_FALSE(rig.draft.mark.kind);
    EXPECT_EQ(rig.draft.mark.hours, 8.25);
}

TEST(DayTimeline, ShorteningUsesTheRemainderFirst)
{
    TimelineRig rig;
    rig.draft.lines[1].actual = 3.5; // 6 h on lines, 2 left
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
    EXPECT_FALSE(moveReorderDrag(*drag, 60 + 137.5, rig.draft));
    EXPECT_EQ(drag->offset, 137.5);
    EXPECT_EQ(rig.draft.lines[0].key, "A");
    EXPECT_TRUE(moveReorderDrag(*drag, 60 + 138, rig.draft));
    EXPECT_EQ(rig.draft.lines[0].key, "B");
    EXPECT_EQ(drag->index, 1);
    EXPECT_EQ(drag->offset, 0);
    // Measured from the swap now: the last segment has no right neighbour,
    // and going back takes half of B's 275 px.
    EXPECT_FALSE(moveReorderDrag(*drag, 198 + 1000, rig.draft));
    EXPECT_FALSE(moveReorderDrag(*drag, 198 - 137, rig.draft));
    EXPECT_TRUE(moveReorderDrag(*drag, 198 - 138, rig.draft));
    EXPECT_EQ(rig.draft.lines[0].key, "A");

    rig.draft.lines.pop_back();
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
    EXPECT_DOUBLE_EQ(g.pieces[1].rect.w, 397);
    ASSERT_EQ(g.handles.size(), 2u);
    EXPECT_EQ(g.handles[0].x, 3);
    // Tea at 2.5 of 8 h, lunch at 4.75.
    ASSERT_EQ(g.marks.size(), 2u);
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
