/*
 * Replays short lists of text events through the fold and checks the farm state that comes out. A
 * table of cases pairs each event list with expected JSON; parseLine turns a line into an Event,
 * foldEvents builds a state from the whole list, and dumpState renders that state for comparison.
 * The same table feeds a second test, which doubles one event at a time and demands an equal
 * state. One further test bypasses the table and hands a payload to applyEventText as raw text,
 * then looks at the recorded row budget directly. The tests share constant data only, so they can
 * run in any order.
 */
#include "state/farm_state.h"
#include "state/state_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ht {
namespace {

// One golden pair: events in, the state's facts out. Each event is written
// "type entity payload"; the payload is any JSON value (an object for every
// event this system makes) and "{}" when left out. `expected` names only the
// parts of the state dump the case is about.
struct FoldCase
{
    // Shown through SCOPED_TRACE in both table tests, so it should tell one case from another when
    // a check fails.
    const char* name;
    // Applied from first to last, and the order is part of the case: closing a row, reopening it
    // and closing it again ends differently from closing it twice.
    std::vector<std::string> events;
    // JSON text, parsed when the test runs, so line breaks and indentation between values don't
    // matter. The order inside an array does: workers, nodes and allocations must be listed in the
    // order the dump gives them.
    const char* expected;
};

// Splits at the first two spaces only, so the payload may hold spaces of its own, as in a name
// like "Dig deep" or the spaced list [ 0 , 2 ]. A line needs at least one space, between type and
// entity; neither of those can contain one. A leading space gives an empty type, which the case of
// unknown types uses with " x".
Event parseLine(const std::string& line)
{
    const auto first = line.find(' ');
    // Stays npos when the line ends after the entity, as in "worker.added T1"; the entity and the
    // payload below both branch on that.
    const auto second = line.find(' ', first + 1);
    const std::string type = line.substr(0, first);
    // The length leaves out both spaces. For "alloc.planned a1 {}" the spaces are at 13 and 16, so
    // the entity starts at 14 and takes 16 - 13 - 1 = 2 characters, "a1".
    const std::string entity =
        line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // A left-out payload becomes an empty object, not null. The cases that need a null, a number
    // or a list as payload must write it out, as "alloc.planned a1 null" does.
    const Json payload = second == std::string::npos ? Json::object() : Json::parse(line.substr(second + 1));
    return test::makeEvent(type, entity, payload);
}

// Must stay defined above foldCases. Objects at namespace scope in one source file are initialised
// in the order they are defined, and withAbc copies this list while foldCases is being built.
const std::vector<std::string> abc = {
    R"(worker.added A {"name":"Ann"})",
    R"(worker.added B {"name":"Bo"})",
    R"(worker.added C {"name":"Cy"})",
};

// Puts the three workers in front of the case's own events, so those start from the order A, B, C.
// Moving C before A then gives C, A, B, and moving A to an id that isn't there gives B, C, A.
std::vector<std::string> withAbc(std::vector<std::string> more)
{
    // A copy, because abc is shared by several cases and has to stay at three events.
    std::vector<std::string> out = abc;
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// The cases using this plan add neither worker A nor node t1, yet expect both ids in the
// allocation: the fold keeps references as they come and doesn't demand that their targets exist.
const char* const plan1 =
    R"(alloc.planned a1 {"date":"2026-07-27","workerId":"A","nodeId":"t1","thirds":[0,1]})";
// Same day and node as plan1 but another worker and third, so a case can change one allocation and
// show that the other is untouched, or that a removed and replanned a1 now comes after a2.
const char* const plan2 =
    R"(alloc.planned a2 {"date":"2026-07-27","workerId":"B","nodeId":"t1","thirds":[2]})";

// Several rules recur here. Adding something again keeps its place, while removing it first sends
// it to the end. The normal day in the settings merges field by field, but one recorded with a
// closed row needs all six clock texts valid: "7:00", "24:00" or "09:60" discards it, and a later
// partial one leaves the earlier record standing. In thirds, whole-valued numbers stay, duplicates
// included, so [0,1.5,"2",2,null,1.0,-0] reads as [0,2,1,0]. A case added here also goes through
// the doubling test, so its events must bear being repeated in place.
const std::vector<FoldCase> foldCases = {
    {"empty log gives the defaults",
     {},
     R"({"normalDay":["07:00","09:30","09:45","12:00","12:45","16:00"],"defaultAreaId":null,"workers":[],
         "workerOrder":[],"nodes":[],"nodeOrder":[],"allocations":[],"attendance":{},"closedRows":[]})"},

    {"normal day: each text field present replaces, the rest stay",
     {R"(settings.normal_day settings {"start":"06:00","teaStart":"08:30","teaEnd":"08:45","lunchStart":"11:00","lunchEnd":"11:30","end":"15:00"})",
      R"(settings.normal_day settings {"end":"17:30","start":null,"teaEnd":7})"},
     R"({"normalDay":["06:00","08:30","08:45","11:00","11:30","17:30"]})"},

    {"default area is set",
     {R"(settings.default_area settings {"areaId":"area-1"})"},
     R"({"defaultAreaId":"area-1"})"},
    {"default area is cleared by a missing area id",
     {R"(settings.default_area settings {"areaId":"area-1"})",
      R"(settings.default_area settings {"areaId":null})"},
     R"({"defaultAreaId":null})"},

    {"worker added twice keeps its place, takes the new name and is active again",
     {R"(worker.added A {"name":"Ann","dayHours":6})", R"(worker.added B {"name":"Bo"})",
      R"(worker.archived A {"archived":true})", R"(worker.added A {"name":"Anna"})"},
     R"({"workers":[{"id":"A","name":"Anna","archived":false,"dayHours":null},
                    {"id":"B","name":"Bo","archived":false,"dayHours":null}],"workerOrder":["A","B"]})"},

    {"worker rename and day hours",
     withAbc({R"(worker.renamed A {"name":"Annie"})", R"(worker.day_hours A {"hours":7.5})",
              R"(worker.day_hours B {"hours":6})", R"(worker.day_hours B {})"}),
     R"({"workers":[{"id":"A","name":"Annie","archived":false,"dayHours":7.5},
                    {"id":"B","name":"Bo","archived":false,"dayHours":null},
                    {"id":"C","name":"Cy","archived":false,"dayHours":null}]})"},

    {"archived follows truthiness",
     {"worker.added T1", "worker.added T2", "worker.added T3", "worker.added T4", "worker.added F1",
      "worker.added F2", "worker.added F3", "worker.added F4", R"(worker.archived T1 {"archived":true})",
      R"(worker.archived T2 {"archived":2})", R"(worker.archived T3 {"archived":"no"})",
      R"(worker.archived T4 {"archived":[]})", R"(worker.archived F1 {"archived":0})",
      R"(worker.archived F2 {"archived":""})", R"(worker.archived F3 {"archived":null})",
      "worker.archived F4 {}"},
     R"({"workers":[{"id":"T1","name":"","archived":true,"dayHours":null},
                    {"id":"T2","name":"","archived":true,"dayHours":null},
                    {"id":"T3","name":"","archived":true,"dayHours":null},
                    {"id":"T4","name":"","archived":true,"dayHours":null},
                    {"id":"F1","name":"","archived":false,"dayHours":null},
                    {"id":"F2","name":"","archived":false,"dayHours":null},
                    {"id":"F3","name":"","archived":false,"dayHours":null},
                    {"id":"F4","name":"","archived":false,"dayHours":null}]})"},

    {"moved: C before A", withAbc({R"(worker.moved C {"beforeId":"A"})"}),
     R"({"workerOrder":["C","A","B"]})"},
    {"moved: A before none", withAbc({R"(worker.moved A {"beforeId":null})"}),
     R"({"workerOrder":["B","C","A"]})"},
    {"moved: A without beforeId", withAbc({"worker.moved A {}"}), R"({"workerOrder":["B","C","A"]})"},
    {"moved: A before itself", withAbc({R"(worker.moved A {"beforeId":"A"})"}),
     R"({"workerOrder":["B","C","A"]})"},
    {"moved: A before an unknown id", withAbc({R"(worker.moved A {"beforeId":"Z"})"}),
     R"({"workerOrder":["B","C","A"]})"},
    {"moved: A before an empty id", withAbc({R"(worker.moved A {"beforeId":""})"}),
     R"({"workerOrder":["B","C","A"]})"},
    {"moved: B before C stays", withAbc({R"(worker.moved B {"beforeId":"C"})"}),
     R"({"workerOrder":["A","B","C"]})"},
    {"moved: a worker not in the order", withAbc({R"(worker.moved Z {"beforeId":"A"})"}),
     R"({"workerOrder":["A","B","C"]})"},

    {"areas and tasks: rename, archive and state whatever the kind",
     {R"(area.added R {"name":"Root"})", R"(task.added T {"parentId":"R","name":"Dig"})",
      R"(area.renamed T {"name":"Dig deep"})", R"(task.archived R {"archived":true})",
      R"(task.state T {"state":"done"})", R"(task.renamed R {"name":"Field"})"},
     R"({"nodes":[{"id":"R","kind":"area","parentId":null,"name":"Field","state":"open","archived":true},
                  {"id":"T","kind":"task","parentId":"R","name":"Dig deep","state":"done","archived":false}],
         "nodeOrder":["R","T"]})"},
    {"areas and tasks: archived false brings them back",
     {R"(area.added R {"name":"Root"})", R"(task.added T {"parentId":"R","name":"Dig"})",
      R"(area.archived R {"archived":true})", R"(task.archived T {"archived":true})",
      R"(area.archived R {"archived":false})", R"(task.archived T {"archived":false})"},
     R"({"nodes":[{"id":"R","kind":"area","parentId":null,"name":"Root","state":"open","archived":false},
                  {"id":"T","kind":"task","parentId":"R","name":"Dig","state":"open","archived":false}]})"},
    {"node added again keeps its place and starts over",
     {R"(area.added R {"name":"Root"})", R"(task.added T {"parentId":"R","name":"Dig"})",
      R"(task.state T {"state":"done"})", R"(task.archived T {"archived":1})",
      R"(area.added T {"name":"Shed"})", "task.state T {}"},
     R"({"nodes":[{"id":"R","kind":"area","parentId":null,"name":"Root","state":"open","archived":false},
                  {"id":"T","kind":"area","parentId":null,"name":"Shed","state":"open","archived":false}],
         "nodeOrder":["R","T"]})"},

    {"planned again keeps actual and disposition",
     {plan1, R"(alloc.actual a1 {"hours":3})", R"(alloc.disposition a1 {"disposition":"carry"})",
      R"(alloc.planned a1 {"nodeId":"t2","thirds":[2]})"},
     R"({"allocations":[{"id":"a1","date":"2026-07-27","workerId":"A","nodeId":"t2","thirds":[2],"actual":3,"disposition":"carry"}]})"},
    {"planned after removal is fresh and goes last",
     {plan1, plan2, R"(alloc.actual a1 {"hours":3})", R"(alloc.disposition a1 {"disposition":"carry"})",
      "alloc.removed a1", R"(alloc.planned a1 {"date":"2026-07-28","workerId":"A","nodeId":"t1"})"},
     R"({"allocations":[{"id":"a2","date":"2026-07-27","workerId":"B","nodeId":"t1","thirds":[2],"actual":null,"disposition":null},
                        {"id":"a1","date":"2026-07-28","workerId":"A","nodeId":"t1","thirds":[],"actual":null,"disposition":null}]})"},
    {"thirds: missing or null keep, junk entries drop, a non-list empties",
     {plan1, plan2, R"(alloc.planned a1 {"thirds":null})",
      R"(alloc.planned a2 {"thirds":[0,1.5,"2",2,null,1.0,-0]})", R"(alloc.planned a3 {"thirds":"0,1"})"},
     R"({"allocations":[{"id":"a1","date":"2026-07-27","workerId":"A","nodeId":"t1","thirds":[0,1],"actual":null,"disposition":null},
                        {"id":"a2","date":"2026-07-27","workerId":"B","nodeId":"t1","thirds":[0,2,1,0],"actual":null,"disposition":null},
                        {"id":"a3","date":"","workerId":"","nodeId":"","thirds":[],"actual":null,"disposition":null}]})"},
    {"thirds: spaced, of two digits or long, still read",
     {R"(alloc.planned a1 {"thirds":[ 0 , 2 ]})", R"(alloc.planned a2 {"thirds":[12,1]})",
      R"(alloc.planned a3 {"thirds":[1,2,3,4,5,6,7,8,9]})", R"(alloc.planned a4 {"thirds":[0,1,2]})"},
     R"({"allocations":[{"id":"a1","date":"","workerId":"","nodeId":"","thirds":[0,2],"actual":null,"disposition":null},
                        {"id":"a2","date":"","workerId":"","nodeId":"","thirds":[12,1],"actual":null,"disposition":null},
                        {"id":"a3","date":"","workerId":"","nodeId":"","thirds":[1,2,3,4,5,6,7,8,9],"actual":null,"disposition":null},
                        {"id":"a4","date":"","workerId":"","nodeId":"","thirds":[0,1,2],"actual":null,"disposition":null}]})"},
    {"actual 0 is booked; null clears actual and disposition",
     {plan1, plan2, R"(alloc.actual a1 {"hours":0})", R"(alloc.actual a2 {"hours":2.25})",
      R"(alloc.disposition a2 {"disposition":"complete"})", R"(alloc.actual a2 {"hours":null})",
      R"(alloc.disposition a2 {"disposition":null})"},
     R"({"allocations":[{"id":"a1","date":"2026-07-27","workerId":"A","nodeId":"t1","thirds":[0,1],"actual":0,"disposition":null},
                        {"id":"a2","date":"2026-07-27","workerId":"B","nodeId":"t1","thirds":[2],"actual":null,"disposition":null}]})"},

    {"attendance: replace in place, null or non-text kind removes, removed mark comes back last",
     {R"(attendance.marked d/A {"kind":"partial","hours":4.5,"note":"vet"})",
      R"(attendance.marked d/B {"kind":"sick"})", R"(attendance.marked d/C {"kind":"no_show"})",
      R"(attendance.marked d/A {"kind":"vacation"})", R"(attendance.marked d/B {"kind":null})",
      R"(attendance.marked d/C {"kind":5})", R"(attendance.marked d/D {"hours":2})",
      R"(attendance.marked d/B {"kind":"partial","hours":0})"},
     R"({"attendance":{"d/A":{"kind":"vacation"},"d/B":{"kind":"partial","hours":0}}})"},

    {"row closed twice and reopened once is open; closing again goes last",
     {"day.row_closed d/A", "day.row_closed d/A", "day.row_closed d/B", "day.row_reopened d/A",
      "day.row_reopened d/C", "day.row_closed d/C"},
     R"({"closedRows":["d/B","d/C"]})"},
    {"row closed again keeps its place",
     {"day.row_closed d/A", R"(day.row_closed d/B {"overtime":1.5})", "day.row_closed d/A"},
     R"({"closedRows":["d/A","d/B"]})"},

    {"a close-out's budget is recorded part by part and kept when the row is reopened",
     {R"(day.row_closed d/A {"overtime":1,"dayHours":6.5,"normalDay":{"start":"06:00","teaStart":"08:30","teaEnd":"08:45","lunchStart":"11:00","lunchEnd":"11:30","end":"15:00"}})",
      R"(day.row_closed d/B {"dayHours":null,"normalDay":{"end":"16:00","start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45"}})",
      "day.row_reopened d/A", "day.row_closed d/A", R"(day.row_closed d/B {"dayHours":5})",
      "day.row_closed d/C", R"(day.row_closed d/D {"overtime":2})"},
     R"({"closedRows":["d/B","d/A","d/C","d/D"],
         "rowBudgets":{"d/A":{"normalDay":[360,510,525,660,690,900],"dayHours":6.5},
                       "d/B":{"normalDay":[420,570,585,720,765,960],"dayHours":5}}})"},
    {"a recorded normal day is taken whole or not at all; a day length only as a number or null",
     {R"(day.row_closed d/A {"dayHours":"6","normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45"}})",
      R"(day.row_closed d/B {"dayHours":7,"normalDay":{"start":"7:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
      R"(day.row_closed d/C {"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"24:00"}})",
      R"(day.row_closed d/D {"normalDay":{"start":"07:00","teaStart":"09:60","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
      R"(day.row_closed d/E {"normalDay":{"start":420,"teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
      R"(day.row_closed d/F {"normalDay":"07:00-16:00","dayHours":[8]})",
      R"(day.row_closed d/G {"dayHours":4,"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"}})",
      R"(day.row_closed d/G {"normalDay":{"start":"08:00"}})"},
     R"({"rowBudgets":{"d/B":{"normalDay":null,"dayHours":7},
                       "d/G":{"normalDay":[420,570,585,720,765,960],"dayHours":4}}})"},

    {"unknown types and unknown entities change nothing",
     {"worker.deleted A", R"(ALLOC.PLANNED a1 {"date":"d"})", R"(alloc.moved a1 {"date":"d"})", " x",
      R"(worker.renamed Z {"name":"Zed"})", R"(worker.archived Z {"archived":true})",
      R"(worker.day_hours Z {"hours":4})", R"(area.renamed Z {"name":"Zed"})",
      R"(task.archived Z {"archived":true})", R"(task.state Z {"state":"done"})", "alloc.removed Z",
      R"(alloc.actual Z {"hours":4})", R"(alloc.disposition Z {"disposition":"carry"})"},
     R"({"normalDay":["07:00","09:30","09:45","12:00","12:45","16:00"],"defaultAreaId":null,"workers":[],
         "workerOrder":[],"nodes":[],"nodeOrder":[],"allocations":[],"attendance":{},"closedRows":[]})"},

    {"payloads that are not objects read as empty ones",
     {"worker.added W 5", R"(area.added R "Root")", "task.added T [1]", "alloc.planned a1 null",
      R"(worker.renamed W {"name":42})", "worker.archived W true", "task.state T 7", "alloc.actual a1 4",
      "alloc.disposition a1 []", R"(settings.normal_day settings "08:00")",
      "settings.default_area settings 1", "attendance.marked d/W false", "day.row_closed d/W 3",
      "worker.moved W null"},
     R"({"normalDay":["07:00","09:30","09:45","12:00","12:45","16:00"],"defaultAreaId":null,
         "workers":[{"id":"W","name":"","archived":false,"dayHours":null}],"workerOrder":["W"],
         "nodes":[{"id":"R","kind":"area","parentId":null,"name":"","state":"open","archived":false},
                  {"id":"T","kind":"task","parentId":null,"name":"","state":"open","archived":false}],
         "allocations":[{"id":"a1","date":"","workerId":"","nodeId":"","thirds":[],"actual":null,"disposition":null}],
         "attendance":{},"closedRows":["d/W"]})"},
};

// Folds each case from nothing and compares the dump with the expected JSON. The checks are
// EXPECT, not ASSERT, so a mismatch in one part doesn't hide mismatches in the other parts or in
// later cases.
TEST(FoldEvents, CatalogueGoldenPairs)
{
    for (const FoldCase& c : foldCases) {
        SCOPED_TRACE(c.name);
        std::vector<Event> events;
        for (const std::string& line : c.events)
            events.push_back(parseLine(line));

        // The first case has no events, so foldEvents gets an empty list here and the dump must
        // show the defaults, such as a normal day from 07:00 to 16:00.
        const Json state = test::dumpState(foldEvents(events));
        const Json expected = Json::parse(c.expected);
        // The loop runs over the expected parts, not over the state's. "moved: C before A" names
        // workerOrder alone, so a change in its workers list would go unnoticed there; a case has
        // to name a part for it to be checked.
        for (const auto& [part, want] : expected.items())
            EXPECT_EQ(state.at(part), want) << "part " << part;
    }
}

// A payload's text as another writer may escape it: the clock texts read
// the same.
TEST(FoldEvents, ARecordedNormalDayReadsThroughEscapes)
{
    FarmState state = emptyFarmState();
    // The payload goes in as text, without the Json value that parseLine would make of it first,
    // so this exercises the reading of the characters themselves.
    applyEventText(
        state, "day.row_closed", "d/A",
        R"({"normalDay":{"start":"07:00","teaStart":"09:30","teaEnd":"09:45","lunchStart":"12:00","lunchEnd":"12:45","end":"16:00"},"note":""x""})");
    const RowBudget* budget = state.rowBudgets.find("d/A");
    // ASSERT ends the test here if no budget was recorded; the next line dereferences the pointer.
    ASSERT_NE(budget, nullptr);
    // Minutes since midnight, in the order start, tea start, tea end, lunch start, lunch end, end:
    // 07:00 is 7 * 60 = 420 and 12:45 is 12 * 60 + 45 = 765. The outer parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    EXPECT_EQ(budget->normalDay, (std::array<std::int16_t, 6>{420, 570, 585, 720, 765, 960}));
}

// An identity that stood for two events is resolved by re-issuing the
// missing one under another identity with the same stamp: next to its
// original in every log. So every event must leave the same farm applied
// twice in a row as once; a counter or a toggle would not.
TEST(FoldEvents, EveryEventAppliedTwiceInARowLeavesTheSameFarm)
{
    for (const FoldCase& c : foldCases) {
        SCOPED_TRACE(c.name);
        std::vector<Event> events;
        for (const std::string& line : c.events)
            events.push_back(parseLine(line));
        // The reference for the whole case, folded once from the unchanged list.
        const FarmState once = foldEvents(events);
        for (std::size_t i = 0; i < events.size(); ++i) {
            // Names the doubled event. The index fits both lists because the loop above pushes
            // exactly one Event for each line.
            SCOPED_TRACE(c.events[i]);
            // A fresh copy for each position, so one event at a time is doubled and i still points
            // at the right place in the list.
            std::vector<Event> twice = events;
            // With events e0, e1, e2 and i = 1 the list becomes e0, e1, e1, e2. The copy has to
            // sit right beside its original: repeated further on, a row_closed could fall after a
            // row_reopened and rightly close the row again.
            twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(i), events[i]);
            // Compares the states with their own ==, not through the dump, so the check isn't
            // limited to the parts that the case's expected text names.
            EXPECT_TRUE(foldEvents(twice) == once);
        }
    }
}

} // namespace
} // namespace ht
