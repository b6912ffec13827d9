/*
 * Checks the close-out of one worker's day, from the editable draft to the events that record it.
 * openCloseOutDraft gathers the row's allocations into one line per node; the tests then change
 * the mark, the hours or the lines, and closeOutFigures works out remainder, overtime and note.
 * closeOutBatch and closeOutEvents turn the draft and the farm state into ordered event drafts,
 * compared here as text. The farm is read again at that point, so a change made to it after the
 * draft was opened still affects the events.
 */
#include "planning/board_fixture.h"

#include "planning/close_out_draft.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <map>

namespace ht {
namespace {

using test::Farm;
using test::farmOf;
using test::monday;

// Each draft as "type entity payload", new "alc" ids read as new1, new2, …
std::vector<std::string> describeBatch(const std::vector<EventDraft>& drafts)
{
    std::map<std::string, std::string> fresh;
    std::vector<std::string> out;
    for (const EventDraft& d : drafts) {
        std::string id = d.entityId;
        // Searching with rfind from position 0 tests the prefix only. The size is read before the
        // insertion, so the first generated id becomes new1; for an id already known try_emplace
        // keeps the old name, and both mentions read the same.
        if (id.rfind("alc-", 0) == 0)
            id = fresh.try_emplace(id, "new" + std::to_string(fresh.size() + 1)).first->second;
        // Works on a copy because the drafts are const. Date and worker are left out of the text,
        // so these comparisons do not cover them.
        Json payload = d.payload;
        payload.erase("date");
        payload.erase("workerId");
        // The dump shows keys in the payload's own order and doubles with their decimal point, so
        // expected texts must say 8.0, not 8.
        out.push_back(d.type + " " + id + " " + payload.dump());
    }
    return out;
}

const FixedClock clock = test::clockOn(2025, 8, 4);
const std::string row = rowKey(monday, "w1");
// What a close-out on the default normal day records it stood on.
const std::string normalBudget =
    R"("dayHours":null,"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"})";
// Built from row and normalBudget, so it must stay below them: constants at this level are
// initialised from top to bottom.
const std::string closedNormally = "day.row_closed " + row + " {" + normalBudget + "}";

// ---- Opening ---------------------------------------------------------------

TEST(CloseOutOpen, TwoAllocationsOfOneTaskMergeAndTheBatchRecordsInOrder)
{
    Farm farm = farmOf();
    farm.alloc("x1", monday, "w1", "t1", {0}).alloc("x2", monday, "w1", "t1", {2});
    const CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    ASSERT_EQ(draft.lines.size(), 1u);
    // The normal day has 2.5 h before tea, 2.25 h between tea and lunch and 3.25 h after lunch, 8
    // h in all. Thirds 0 and 2 therefore make 5.75 h, both as plan and as proposed hours, and
    // leave 2.25 h of the 8.
    EXPECT_EQ(draft.lines[0], (CloseOutLine{"t1", {"x1", "x2"}, "t1", 5.75, 5.75, "carry"}));
    EXPECT_FALSE(draft.mark.kind);
    EXPECT_EQ(draft.mark.hours, 4);

    const CloseOutFigures f = closeOutFigures(farm.s, draft);
    EXPECT_DOUBLE_EQ(f.remainder, 2.25);
    EXPECT_EQ(f.note, CloseOutNote::Remainder);

    // The first allocation takes over the merged line with the thirds of both, and the second is
    // removed before any hours are recorded. The remainder gets an allocation of its own without
    // thirds, and the closing event comes last.
    const std::vector<std::string> expected{
        "attendance.marked " + row + R"( {"kind":null})",
        R"(alloc.planned x1 {"nodeId":"t1","thirds":[0,2]})",
        "alloc.removed x2 {}",
        R"(alloc.actual x1 {"hours":5.75})",
        R"(alloc.disposition x1 {"disposition":"carry"})",
        R"(alloc.planned new1 {"nodeId":"a1","thirds":[]})",
        R"(alloc.actual new1 {"hours":2.25})",
        R"(alloc.disposition new1 {"disposition":"complete"})",
        closedNormally,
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
    // Planned 8 is 4.75 + 3.25 + 0 from x1, x4 and x5. Actual 5.75 is x1's planned 4.75, for want
    // of recorded hours, plus x4's recorded 1. x5 has no disposition and so does not undo the
    // complete of x4.
    EXPECT_EQ(draft.lines[0], (CloseOutLine{"t1", {"x1", "x4", "x5"}, "t1", 8, 5.75, "complete"}));
    // A recorded 0 is a value, not a gap: falling back to the plan would propose 3.25.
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
    // The hours to divide are 8, or the present total if larger. With n old lines, these share
    // n/(n+1) of it in proportion to their hours, rounded to quarters, and the new line takes the
    // rest: {5, 3} gives 3.33, rounded to 3.25, and 2, which leaves 2.75. {6} is first raised to
    // the full 8 and so becomes 4 and 4. Lines at 0 stay at 0, and the new one gets all 8.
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
        // The key contains the number of lines before the addition. The line has no allocation
        // behind it until the close-out plans one, hence no planned hours and no ids.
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
    const std::string closed = closedNormally;
    // A missing default area changes the events but not the note. A remainder of 0.01 h, from 8
    // less 7.99, counts as balanced, so no tiny booking arises. On a sick day the line's 3 h are
    // recorded as 0.0 while the mark keeps its 4, and an empty note is left out of the payload.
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
        {"sick with hours: nobody worked them, no overtime, the mark keeps its drafted hours",
         true,
         {"sick", 4, "flu"},
         {{"a2", 3}},
         CloseOutNote::Absent,
         "0 / 0 h",
         {"attendance.marked " + row + R"( {"kind":"sick","hours":4.0,"note":"flu"})",
          R"(alloc.planned new1 {"nodeId":"a2","thirds":[]})", R"(alloc.actual new1 {"hours":0.0})",
          R"(alloc.disposition new1 {"disposition":"carry"})", closed}},
        {"sick with no hours left",
         true,
         {"sick", 4, ""},
         {{"a2", 0}},
         CloseOutNote::Absent,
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
            // addCloseOutLine appends at the back and proposes the whole 8 h on an empty draft, so
            // the hours of the case must be set afterwards.
            draft.lines.back().actual = hours;
        }
        const CloseOutFigures f = closeOutFigures(farm.s, draft);
        EXPECT_EQ(f.note, c.note) << c.name;
        EXPECT_EQ(progressText(f), c.progress) << c.name;
        EXPECT_EQ(describeBatch(closeOutEvents(farm.s, draft, clock)), c.batch) << c.name;
    }
}

// A worker away for the whole day worked none of the planned hours: the
// lines stay, so that their tasks can be carried forward, at 0 h; nothing is
// overtime, and no remainder is booked. The draft keeps the hours proposed,
// which come back when the day is a working day again.
TEST(CloseOutAbsence, TheLinesRecordNoHoursAndNothingIsOvertime)
{
    Farm farm = farmOf();
    // The proposed hours are 4.75 + 6 = 10.75, which on a normal day would mean 2.75 h of
    // overtime; the absence has to suppress exactly that.
    farm.alloc("x1", monday, "w1", "t1", {0, 1}).alloc("x2", monday, "w1", "t2", {2}, 6.0, "complete");
    const std::pair<const char*, const char*> kinds[] = {{"sick", "Off sick"},
                                                         {"vacation", "On vacation"},
                                                         {"no_show", "No-show"},
                                                         {"strike", "Away"}}; // a kind from a newer version
    for (const auto& [kind, said] : kinds) {
        CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        draft.mark.kind = kind;
        ASSERT_TRUE(isWholeDayAbsence(draft.mark)) << kind;
        const CloseOutFigures f = closeOutFigures(farm.s, draft);
        EXPECT_EQ(f.note, CloseOutNote::Absent) << kind;
        EXPECT_EQ(f.total, 0) << kind;
        EXPECT_EQ(f.overtime, 0) << kind;
        EXPECT_EQ(f.remainder, 0) << kind;
        const NoteText text = closeOutNoteText(farm.s, f);
        EXPECT_EQ(text.before + text.bold + text.after, std::string(said) + " — no hours to account for.");
        EXPECT_EQ(
            describeBatch(closeOutEvents(farm.s, draft, clock)),
            (std::vector<std::string>{
                "attendance.marked " + row + R"( {"kind":")" + kind + R"(","hours":4.0})",
                R"(alloc.actual x1 {"hours":0.0})", R"(alloc.disposition x1 {"disposition":"carry"})",
                R"(alloc.actual x2 {"hours":0.0})", R"(alloc.disposition x2 {"disposition":"complete"})",
                R"(task.state t2 {"state":"done"})", closedNormally}))
            << kind;
        // Working out figures and events has left the draft's hours alone, which is what lets the
        // total of 10.75 return below.
        EXPECT_EQ(draft.lines[0].actual, 4.75) << kind;

        draft.mark.kind = std::nullopt;
        EXPECT_EQ(closeOutFigures(farm.s, draft).total, 10.75) << kind;
    }
    // Neither a partial day nor a day without a mark is a whole-day absence, so the kind decides
    // and not the hours stored beside it.
    DraftMark partial{"partial", 4, ""};
    EXPECT_FALSE(isWholeDayAbsence(partial));
    EXPECT_FALSE(isWholeDayAbsence(DraftMark{}));
}

TEST(CloseOutRemove, ARemovedLineRemovesItsAllocationsAtTheCloseOut)
{
    // Without a default area no remainder is booked, so the batch shows just the removal and the
    // line that stayed.
    Farm farm = farmOf(false);
    farm.alloc("x1", monday, "w1", "t1", {0})
        .alloc("x2", monday, "w1", "t2", {1})
        .alloc("x3", monday, "w1", "t2", {2}) // merged into Weeding's line
        .alloc("x4", monday, "w1", "a2", {}, 1.0);
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    ASSERT_EQ(draft.lines.size(), 3u);
    removeCloseOutLine(draft, 1);
    // The lines close up after a removal: a2 has moved from index 2 to 1, so the same index
    // removes it too.
    removeCloseOutLine(draft, 1);
    removeCloseOutLine(draft, 5); // no such line: nothing happens
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_EQ(draft.removedAllocIds, (std::vector<std::string>{"x2", "x3", "x4"}));
    // x4 went on another device, x3 was moved to another worker's row there.
    farm.s.allocations.erase("x4");
    farm.alloc("x3", monday, "w2", "t2", {2});
    // Removed ids are checked against the farm as it is now: x4 no longer exists and x3 belongs to
    // w2's row, so only x2 is removed. Going by the draft alone would take the other worker's
    // allocation away.
    EXPECT_EQ(describeBatch(closeOutEvents(farm.s, draft, clock)),
              (std::vector<std::string>{"attendance.marked " + row + R"( {"kind":null})",
                                        "alloc.removed x2 {}", R"(alloc.actual x1 {"hours":2.5})",
                                        R"(alloc.disposition x1 {"disposition":"carry"})",
                                        closedNormally}));
}

TEST(CloseOutRemove, TheEmptyLedgerSaysWhetherThereWasAPlanAndAWorkingDay)
{
    struct Case
    {
        std::optional<std::string> kind;
        bool planned;
        std::string_view text;
    };
    // The text depends on two questions: whether the worker is away all day, and whether there was
    // a planned line. A partial day counts as a working day and shares the text of a normal one.
    const Case cases[] = {
        {std::nullopt, false, closeOutText::nothingPlanned},
        {std::nullopt, true, closeOutText::linesRemoved},
        {"partial", true, closeOutText::linesRemoved},
        {"sick", false, closeOutText::absentNothingPlanned},
        {"vacation", true, closeOutText::absentLinesRemoved},
    };
    for (const Case& c : cases) {
        Farm farm = farmOf();
        if (c.planned)
            farm.alloc("x1", monday, "w1", "t1", {0});
        CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        draft.mark.kind = c.kind;
        // A line added and removed in the editor was never a plan.
        addCloseOutLine(draft, "a2", 8);
        // The added line is the last one; removing it first leaves the planned line at index 0 for
        // the next step.
        removeCloseOutLine(draft, int(draft.lines.size()) - 1);
        if (c.planned)
            removeCloseOutLine(draft, 0);
        ASSERT_TRUE(draft.lines.empty());
        EXPECT_EQ(emptyLedgerText(draft), c.text) << c.kind.value_or("normal") << " " << c.planned;
    }
}

TEST(CloseOutBatch, NoteTextsNameTheDefaultAreaOrFallBack)
{
    Farm farm = farmOf();
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    NoteText text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.before + "[" + text.bold + "]" + text.after, "8 h remainder → [Yard]");
    // The draft was opened before this change; the area is looked up when the figures and the note
    // are made, so the text follows the new id.
    farm.s.defaultAreaId = "gone";
    text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.before + "[" + text.bold + "]" + text.after,
              "8 h remainder → []unassigned (no default area)");
    addCloseOutLine(draft, "a2", 8);
    draft.lines[0].actual = 9.5;
    text = closeOutNoteText(farm.s, closeOutFigures(farm.s, draft));
    EXPECT_EQ(text.after, "1.5 h beyond the normal day — recorded as overtime.");
}

// ---- Spoken ---------------------------------------------------------------------

struct SpokenCase
{
    const char* name;
    bool defaultArea;
    DraftMark mark;
    double hours; // on one line on Orchard
    std::string balance;
    std::string result;
};

// What a screen reader says of the balance while editing and of the
// close-out once recorded: the same figures as the note and the batch (a
// remainder is said booked only where the batch books it).
TEST(CloseOutSpoken, TheBalanceAndTheResultSayWhatIsBooked)
{
    // Hours booked include the remainder only when an area takes it: 6 + 2 = 8 with Yard, 6
    // without. The partial day has 4 h on site less 0.25 h for tea, so 3.75 h, and 3 h on the line
    // leave 0.75. Overtime is part of the 9.5 h, not added to them.
    const SpokenCase cases[] = {
        {"remainder on the default area",
         true,
         {},
         6,
         "6 of 8 h accounted for: 2 h remainder to Yard.",
         "Closed out Ann Dube: 8 h booked, 2 h remainder to Yard. 2 of 3 rows closed."},
        {"remainder with no default area",
         false,
         {},
         6,
         "6 of 8 h accounted for: 2 h remainder, unassigned (no default area).",
         "Closed out Ann Dube: 6 h booked, 2 h remainder, unassigned (no default area). 2 of 3 rows closed."},
        {"balanced",
         true,
         {},
         8,
         "8 of 8 h accounted for: balanced against the normal day.",
         "Closed out Ann Dube: 8 h booked. 2 of 3 rows closed."},
        {"overtime",
         true,
         {},
         9.5,
         "9.5 of 8 h accounted for: 1.5 h beyond the normal day — recorded as overtime.",
         "Closed out Ann Dube: 9.5 h booked, 1.5 h of it overtime. 2 of 3 rows closed."},
        {"partial day",
         true,
         {"partial", 4, ""},
         3,
         "3 of 3.75 h accounted for: 0.75 h remainder to Yard.",
         "Closed out Ann Dube: partial day, 3.75 h booked, 0.75 h remainder to Yard. 2 of 3 rows closed."},
        {"off sick: the line's hours count nothing",
         true,
         {"sick", 4, ""},
         6,
         "Off sick — no hours to account for.",
         "Closed out Ann Dube: off sick, no hours booked. 2 of 3 rows closed."},
    };
    for (const SpokenCase& c : cases) {
        Farm farm = farmOf(c.defaultArea);
        // Ben is closed already, Cy is open; Di is archived and has no row.
        farm.worker("w2", "Ben Moyo").worker("w3", "Cy Nkosi").worker("w4", "Di Zulu", std::nullopt, true);
        farm.close(monday, "w2");
        CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        draft.mark = c.mark;
        addCloseOutLine(draft, "a2", 8);
        draft.lines.back().actual = c.hours;
        EXPECT_EQ(balanceSpeech(farm.s, closeOutFigures(farm.s, draft)), c.balance) << c.name;
        // Has to come before the result is spoken: the count of closed rows is read from the farm,
        // and without this call Ann's row would be missing from it, giving 1 of 3.
        farm.close(monday, "w1");
        EXPECT_EQ(closeOutResultSpeech(farm.s, draft), c.result) << c.name;
    }
}

TEST(CloseOutSpoken, TheFiguresAndALineStepReadInWords)
{
    const Farm farm = farmOf();
    CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
    draft.mark.kind = "partial";
    EXPECT_EQ(figuresSpeech(closeOutFigures(farm.s, draft)),
              "On site 4 h, breaks 0.25 h, to account for 3.75 h.");
    EXPECT_EQ(lineHoursSpeech("Packing", 5.25), "Packing 5.25 h.");
}

TEST(CloseOutBatch, ADefaultAreaThatNoLongerExistsTakesNoHours)
{
    // Deleted on another device and merged, or a task's id: hours booked
    // there would show in no tree or report, so the remainder stays unassigned.
    for (const char* missing : {"gone", "t1"}) {
        Farm farm = farmOf();
        // t1 exists, but as a task and not as an area; both ids must act like no default area at
        // all, which leaves the 8 h remainder unbooked.
        farm.s.defaultAreaId = missing;
        const CloseOutDraft draft = openCloseOutDraft(farm.s, monday, "w1");
        EXPECT_EQ(
            describeBatch(closeOutBatch(farm.s, draft, clock)),
            (std::vector<std::string>{"attendance.marked " + row + R"( {"kind":null})", closedNormally}))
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
    // Four hours from 07:00 end at 11:00 and contain the tea break but not lunch, hence 0.25 h of
    // breaks and 3.75 h to account for. The normal day is kept beside these figures and stays at
    // 8.
    EXPECT_EQ(f.figures, (DayFigures{4, 0.25, 3.75, "11:00"}));
    EXPECT_EQ(f.normal.budget, 8);
}

TEST(CloseOutBatch, CompleteMarksOnlyOpenTasksDone)
{
    Farm farm = farmOf();
    // Replaces t2 with a node that is done already. As a2 is an area and has no state to change,
    // completing all three lines yields a single event, for t1.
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
    // Both the batch and its inverse are worked out against this untouched state; once the batch
    // is applied, the old thirds of x1 and the whole of x2 can no longer be read from the farm.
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
    // The merge had given x1 thirds 0 and 2, so the undo must narrow it again as well as bring x2
    // back.
    EXPECT_EQ(x1->thirds, std::vector<int>{0});
    EXPECT_EQ(x2->thirds, std::vector<int>{2});
    EXPECT_FALSE(x1->actual);
    EXPECT_FALSE(x1->disposition);
}

TEST(CloseOutEdits, HoursFromTextReadsWholeNumbersOnly)
{
    // The text, apart from blanks around it, must be a number from end to end, decimals included:
    // 2.5h gives 0, not 2.5. Negative, infinite, undefined and overflowing values give 0 too;
    // 1e400 is beyond the range of a double. Nothing is rounded to quarters here.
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

} // namespace
} // namespace ht
