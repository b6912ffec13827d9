/*
 * Checks what undo needs: the label of a batch, the draft that takes back a single draft, and the
 * inverse of a whole batch. Inverses are taken against the state before the batch, which baseState
 * folds from a fixed list of events. Single inverses are compared as text, while whole batches are
 * applied together with their inverses and must lead back to the starting state.
 */
#include "state/farm_state.h"
#include "state/state_dump.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ht {
namespace {

EventDraft draft(const std::string& type, const std::string& entity, const char* payload = "{}")
{
    return EventDraft(type, entity, Json::parse(payload));
}

// Entity and payload are the same for every draft, so only the types and their number can decide
// the label.
std::vector<EventDraft> ofTypes(const std::vector<std::string>& types)
{
    std::vector<EventDraft> out;
    for (const std::string& t : types)
        out.push_back(draft(t, "x"));
    return out;
}

TEST(BatchLabel, FirstMatchingRuleOverTheBatchsTypes)
{
    struct Case
    {
        std::vector<std::string> types;
        const char* label;
    };
    // Several lists would fit more than one label and so fix the order of the rules. The first
    // holds a closed and a reopened row and is a "close-out"; a plan with a reopened row is a
    // "reopen", not a "block". "attendance" needs every draft to be a mark, as one alloc.actual
    // beside it makes a "change". The number in "2 blocks" counts the plans, not the three drafts.
    // An empty batch is a "change".
    const Case cases[] = {
        {{"day.row_closed", "attendance.marked", "alloc.actual", "day.row_reopened"}, "close-out"},
        {{"alloc.planned", "day.row_reopened"}, "reopen"},
        {{"attendance.marked"}, "attendance"},
        {{"attendance.marked", "attendance.marked"}, "attendance"},
        {{"attendance.marked", "alloc.actual"}, "change"},
        {{"alloc.planned", "worker.moved"}, "reorder"},
        {{"alloc.removed"}, "clear"},
        {{"alloc.removed", "alloc.disposition", "alloc.removed"}, "clear"},
        {{"alloc.planned", "alloc.removed"}, "block"},
        {{"alloc.planned", "alloc.planned", "alloc.planned"}, "3 blocks"},
        {{"alloc.planned", "attendance.marked", "alloc.planned"}, "2 blocks"},
        {{"task.state"}, "change"},
        {{}, "change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        EXPECT_EQ(batchLabel(ofTypes(c.types)), c.label);
    }
}

// The state every inverse below is taken against.
FarmState baseState()
{
    // The entities differ on purpose, so old values are both present and absent: a1 has hours and
    // a disposition, a2 has neither; d/A has hours and a note, d/B only a kind. Rows d/A and d/B
    // are closed, d/C is not.
    const std::vector<Event> events = {
        test::makeEvent("worker.added", "A", {{"name", "Ann"}}),
        test::makeEvent("worker.added", "B", {{"name", "Bo"}}),
        test::makeEvent("worker.added", "C", {{"name", "Cy"}}),
        test::makeEvent("task.added", "t1", {{"name", "Dig"}}),
        test::makeEvent("task.state", "t1", {{"state", "done"}}),
        test::makeEvent("alloc.planned", "a1",
                        {{"date", "d"}, {"workerId", "A"}, {"nodeId", "t1"}, {"thirds", {0, 2}}}),
        test::makeEvent("alloc.actual", "a1", {{"hours", 3}}),
        test::makeEvent("alloc.disposition", "a1", {{"disposition", "carry"}}),
        test::makeEvent("alloc.planned", "a2",
                        {{"date", "d"}, {"workerId", "B"}, {"nodeId", "t1"}, {"thirds", {1}}}),
        test::makeEvent("attendance.marked", "d/A", {{"kind", "partial"}, {"hours", 4}, {"note", "vet"}}),
        test::makeEvent("attendance.marked", "d/B", {{"kind", "sick"}}),
        test::makeEvent("day.row_closed", "d/A"),
        test::makeEvent("day.row_closed", "d/B"),
    };
    return foldEvents(events);
}

// Writes a draft in the form used by the expected strings. They are compared as text, so the order
// of the keys and the lack of spaces count too.
std::string text(const EventDraft& d)
{
    return d.type + " " + d.entityId + " " + writeJson(d.payload);
}

TEST(InverseOf, AgainstTheStateBeforeTheBatch)
{
    struct Case
    {
        EventDraft draft;
        const char* inverse; // "type entity payload" as written, or nullptr for none
    };
    // The inverse of a plan carries the full placement, even where the draft changed only the
    // thirds. Undoing the removal of a1 gives the same line.
    const char* const a1Placement =
        R"(alloc.planned a1 {"date":"d","workerId":"A","nodeId":"t1","thirds":[0,2]})";
    // An inverse restores the old value, so hours set to 5 go back to 3 for a1 and to null for a2,
    // which had none. Without a2's kind of entry at all, as for zz, there is no inverse. Closing
    // d/A gives none either: it was closed already, and reopening it would undo more than the
    // draft did. A move names the worker that followed: B for A, null for C, who was last.
    const Case cases[] = {
        {draft("alloc.planned", "a1", R"({"thirds":[1]})"), a1Placement},
        {draft("alloc.planned", "new", R"({"date":"d"})"), "alloc.removed new {}"},
        {draft("alloc.removed", "a1"), a1Placement},
        {draft("alloc.removed", "zz"), nullptr},
        {draft("alloc.actual", "a1", R"({"hours":5})"), R"(alloc.actual a1 {"hours":3})"},
        {draft("alloc.actual", "a2", R"({"hours":5})"), R"(alloc.actual a2 {"hours":null})"},
        {draft("alloc.actual", "zz", R"({"hours":5})"), nullptr},
        {draft("alloc.disposition", "a1", R"({"disposition":null})"),
         R"(alloc.disposition a1 {"disposition":"carry"})"},
        {draft("alloc.disposition", "a2", R"({"disposition":"complete"})"),
         R"(alloc.disposition a2 {"disposition":null})"},
        {draft("alloc.disposition", "zz", R"({"disposition":"complete"})"), nullptr},
        {draft("attendance.marked", "d/A", R"({"kind":null})"),
         R"(attendance.marked d/A {"kind":"partial","hours":4,"note":"vet"})"},
        {draft("attendance.marked", "d/B", R"({"kind":"partial","hours":2})"),
         R"(attendance.marked d/B {"kind":"sick"})"},
        {draft("attendance.marked", "d/C", R"({"kind":"sick"})"), R"(attendance.marked d/C {"kind":null})"},
        {draft("day.row_closed", "d/A"), nullptr},
        {draft("day.row_closed", "d/C"), "day.row_reopened d/C {}"},
        {draft("day.row_reopened", "d/A"), "day.row_closed d/A {}"},
        {draft("day.row_reopened", "d/C"), nullptr},
        {draft("task.state", "t1", R"({"state":"open"})"), R"(task.state t1 {"state":"done"})"},
        {draft("task.state", "zz", R"({"state":"open"})"), nullptr},
        {draft("worker.moved", "A", R"({"beforeId":null})"), R"(worker.moved A {"beforeId":"B"})"},
        {draft("worker.moved", "C", R"({"beforeId":"A"})"), R"(worker.moved C {"beforeId":null})"},
        {draft("worker.moved", "Z", R"({"beforeId":"A"})"), nullptr},
        {draft("worker.added", "D", R"({"name":"Di"})"), nullptr},
        {draft("worker.renamed", "A", R"({"name":"Annie"})"), nullptr},
        {draft("worker.archived", "A", R"({"archived":true})"), nullptr},
        {draft("worker.day_hours", "A", R"({"hours":6})"), nullptr},
        {draft("area.added", "r", R"({"name":"Root"})"), nullptr},
        {draft("task.renamed", "t1", R"({"name":"Hoe"})"), nullptr},
        {draft("task.archived", "t1", R"({"archived":true})"), nullptr},
        {draft("settings.normal_day", "settings", R"({"end":"17:00"})"), nullptr},
        {draft("settings.default_area", "settings", R"({"areaId":"r"})"), nullptr},
    };
    const FarmState state = baseState();
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.draft));
        const std::optional<EventDraft> inverse = inverseOf(state, c.draft);
        if (c.inverse == nullptr) {
            // The message is built only if the check fails, and then inverse holds a value to
            // print.
            EXPECT_FALSE(inverse.has_value()) << text(*inverse);
        } else {
            EXPECT_TRUE(inverse.has_value());
            // The check above does not stop the test, so that later cases still run; a missing
            // inverse must therefore not be read here.
            if (inverse) {
                EXPECT_EQ(text(*inverse), c.inverse);
            }
        }
    }
}

// Folding a batch and then its inverse batch gives the state before the
// batch back, also when several drafts of the batch touch one entity.
TEST(InverseBatch, UndoesTheWholeBatch)
{
    // Each draft's inverse looks past the others in its batch. Hours going from 3 to 5 to 7 get
    // two inverses that both say 3. Worker A moves from A, B, C to B, A, C and then B, C, A, and
    // going before B restores the order. For the rows only the closing of d/C has an inverse, and
    // reopening a row that is open again changes nothing.
    const std::vector<std::vector<EventDraft>> batches = {
        {draft("alloc.actual", "a1", R"({"hours":5})"), draft("alloc.actual", "a1", R"({"hours":7})")},
        {draft("alloc.planned", "a1", R"({"date":"e","thirds":[1]})"),
         draft("alloc.planned", "a1", R"({"workerId":"C"})"),
         draft("alloc.disposition", "a1", R"({"disposition":"complete"})")},
        {draft("alloc.planned", "n1", R"({"date":"e","workerId":"C","nodeId":"t1","thirds":[0]})"),
         draft("alloc.actual", "n1", R"({"hours":2})")},
        {draft("attendance.marked", "d/C", R"({"kind":"sick"})"),
         draft("attendance.marked", "d/C", R"({"kind":"partial","hours":2})"),
         draft("attendance.marked", "d/A", R"({"kind":"vacation"})")},
        {draft("worker.moved", "A", R"({"beforeId":"C"})"),
         draft("worker.moved", "A", R"({"beforeId":null})")},
        {draft("day.row_closed", "d/C"), draft("day.row_reopened", "d/C"), draft("day.row_closed", "d/A")},
        {draft("task.state", "t1", R"({"state":"open"})"), draft("task.state", "t1", R"({"state":"done"})")},
    };
    const FarmState before = baseState();
    for (const auto& batch : batches) {
        SCOPED_TRACE(text(batch.front()));
        // A fresh copy for each batch; before must stay unchanged, as the inverses and the
        // comparison both read it.
        FarmState state = before;
        for (const EventDraft& d : batch)
            applyEvent(state, d.type, d.entityId, d.payload);
        // The inverses are taken from before, not from the state the batch has already changed.
        // They come in the order in which they are to be applied.
        for (const EventDraft& d : inverseBatch(before, batch))
            applyEvent(state, d.type, d.entityId, d.payload);
        EXPECT_EQ(test::dumpState(state), test::dumpState(before));
    }
}

// Three drafts give two inverses, because a rename has none. The mark on d/C came last and is
// taken back first.
TEST(InverseBatch, DropsNonesAndPutsTheLastDraftsInverseFirst)
{
    const std::vector<EventDraft> batch = {
        draft("alloc.actual", "a1", R"({"hours":5})"),
        draft("worker.renamed", "A", R"({"name":"Annie"})"),
        draft("attendance.marked", "d/C", R"({"kind":"sick"})"),
    };
    const std::vector<EventDraft> inverses = inverseBatch(baseState(), batch);
    // Stops the test on a wrong count, since both elements are read next.
    ASSERT_EQ(inverses.size(), 2u);
    EXPECT_EQ(text(inverses[0]), R"(attendance.marked d/C {"kind":null})");
    EXPECT_EQ(text(inverses[1]), R"(alloc.actual a1 {"hours":3})");
}

} // namespace
} // namespace ht
