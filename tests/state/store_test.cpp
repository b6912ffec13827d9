/*
 * Checks the store, its undo history and the event log together on simulated devices. Batches of
 * drafts go in through the store, which appends them to the log and folds them into the state;
 * undo and redo append further events instead of taking old ones out. A table drives the inverse
 * of each kind of change, and separate tests cover the history limit, replays, failures,
 * notifications and merging. Several end by comparing the store's state with a fresh fold of the
 * whole log, which would expose any drift between the two.
 */
#include "state/device.h"
#include "state/state_dump.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ht {
namespace {

EventDraft draft(const std::string& type, const std::string& entity, const char* payload = "{}")
{
    return EventDraft(type, entity, Json::parse(payload));
}

// Node "t" and thirds [0] are fixed, and a1Booked repeats these defaults as text, so the two must
// change together. The tests don't add the node or the worker first: a block folds without them.
EventDraft plan(const std::string& id, const char* date = "d", const char* worker = "A")
{
    return EventDraft("alloc.planned", id,
                      Json{{"date", date}, {"workerId", worker}, {"nodeId", "t"}, {"thirds", {0}}});
}

// The newest events of a one-device log, as "type entity payload".
std::vector<std::string> lastEvents(const EventLog& log, std::size_t count)
{
    std::vector<std::string> out;
    const auto& all = log.all();
    // The count must not exceed the log's size. With 2 events and a count of 3 the unsigned start
    // wraps to a huge number, the loop doesn't run and the result is empty, so the caller's
    // comparison fails.
    for (std::size_t i = all.size() - count; i < all.size(); ++i)
        out.push_back(std::string(all[i].type()) + " " + std::string(all[i].entityId()) + " " + writeJson(all[i].payload()));
    return out;
}

// Compares only the parts of the state that are named in the facts, but each of those whole:
// {"allocations":[]} demands that there are no blocks and says nothing about workers.
void expectFacts(const FarmState& state, const char* facts)
{
    const Json dump = test::dumpState(state);
    const Json expected = Json::parse(facts);
    for (const auto& [part, want] : expected.items())
        EXPECT_EQ(dump.at(part), want) << "part " << part;
}

void expectFoldOfLog(const test::Device& d)
{
    EXPECT_TRUE(d.store.state() == foldEvents(d.log.all()))
        << "store state differs from a whole fold of the log";
}

// One row of the table: setup, then batch, then one undo and one redo, with what must hold after
// each.
struct UndoCase
{
    const char* name;
    std::vector<EventDraft> setup; // emitted first, then the history is cleared
    std::vector<EventDraft> batch;
    const char* label;
    // In append order; its size also sets how many of the newest events are compared.
    std::vector<std::string> undoAppends;
    const char* afterUndo;
    const char* afterRedo;
};

// Matched as text against the written payload, so the key order and the lack of spaces matter.
const char* const a1Booked = R"(alloc.planned a1 {"date":"d","workerId":"A","nodeId":"t","thirds":[0]})";

// The expected results follow from how inverses fold. Moving C before A turns A,B,C into C,A,B; C
// had no worker after it, so its inverse carries beforeId null. Undoing a reopen closes d/A again
// at the end of the list, hence d/B,d/A. Undoing a move plans the same block again and leaves its
// hours and disposition, while a removal has already dropped them, so planning it again gives null
// for both.
const std::vector<UndoCase> undoCases = {
    {"a new block is removed, and planned afresh by redo",
     {},
     {plan("a1")},
     "block",
     {"alloc.removed a1 {}"},
     R"({"allocations":[]})",
     R"({"allocations":[{"id":"a1","date":"d","workerId":"A","nodeId":"t","thirds":[0],"actual":null,"disposition":null}]})"},
    {"a moved block goes back and keeps its booking",
     {plan("a1"), draft("alloc.actual", "a1", R"({"hours":3})"),
      draft("alloc.disposition", "a1", R"({"disposition":"carry"})")},
     {draft("alloc.planned", "a1", R"({"date":"e","workerId":"B","thirds":[1,2]})")},
     "block",
     {a1Booked},
     R"({"allocations":[{"id":"a1","date":"d","workerId":"A","nodeId":"t","thirds":[0],"actual":3,"disposition":"carry"}]})",
     R"({"allocations":[{"id":"a1","date":"e","workerId":"B","nodeId":"t","thirds":[1,2],"actual":3,"disposition":"carry"}]})"},
    {"an undone removal comes back without its booking",
     {plan("a1"), draft("alloc.actual", "a1", R"({"hours":3})"),
      draft("alloc.disposition", "a1", R"({"disposition":"carry"})")},
     {draft("alloc.removed", "a1")},
     "clear",
     {a1Booked},
     R"({"allocations":[{"id":"a1","date":"d","workerId":"A","nodeId":"t","thirds":[0],"actual":null,"disposition":null}]})",
     R"({"allocations":[]})"},
    {"closing a closed row has no inverse; the rest of the close-out undoes",
     {draft("day.row_closed", "d/A")},
     {draft("attendance.marked", "d/A", R"({"kind":"partial","hours":4})"), draft("day.row_closed", "d/A")},
     "close-out",
     {R"(attendance.marked d/A {"kind":null})"},
     R"({"attendance":{},"closedRows":["d/A"]})",
     R"({"attendance":{"d/A":{"kind":"partial","hours":4}},"closedRows":["d/A"]})"},
    {"moving the last worker is undone with beforeId null",
     {draft("worker.added", "A"), draft("worker.added", "B"), draft("worker.added", "C")},
     {draft("worker.moved", "C", R"({"beforeId":"A"})")},
     "reorder",
     {R"(worker.moved C {"beforeId":null})"},
     R"({"workerOrder":["A","B","C"]})",
     R"({"workerOrder":["C","A","B"]})"},
    {"attendance alone",
     {draft("attendance.marked", "d/B", R"({"kind":"vacation"})")},
     {draft("attendance.marked", "d/B", R"({"kind":"sick"})")},
     "attendance",
     {R"(attendance.marked d/B {"kind":"vacation"})"},
     R"({"attendance":{"d/B":{"kind":"vacation"}}})",
     R"({"attendance":{"d/B":{"kind":"sick"}}})"},
    {"reopen",
     {draft("day.row_closed", "d/A"), draft("day.row_closed", "d/B")},
     {draft("day.row_reopened", "d/A")},
     "reopen",
     {"day.row_closed d/A {}"},
     R"({"closedRows":["d/B","d/A"]})",
     R"({"closedRows":["d/B"]})"},
    {"task state",
     {draft("task.added", "t", R"({"name":"Dig"})")},
     {draft("task.state", "t", R"({"state":"done"})")},
     "change",
     {R"(task.state t {"state":"open"})"},
     R"({"nodes":[{"id":"t","kind":"task","parentId":null,"name":"Dig","state":"open","archived":false}]})",
     R"({"nodes":[{"id":"t","kind":"task","parentId":null,"name":"Dig","state":"done","archived":false}]})"},
};

TEST(Store, UndoAndRedoAppendTheRecordedBatches)
{
    for (const UndoCase& c : undoCases) {
        SCOPED_TRACE(c.name);
        test::Device d("dev-aaaaa1");
        d.store.emit(c.setup);
        // Without this the setup batches could still be undone, and the checks for an empty undo
        // label would fail.
        d.history.clear();

        d.store.emit(c.batch);
        EXPECT_EQ(d.store.undoLabel(), c.label);
        EXPECT_EQ(d.store.redoLabel(), std::nullopt);

        EXPECT_EQ(d.store.undo(), c.label);
        // Has to come before the redo, which appends events of its own and would shift the tail of
        // the log.
        EXPECT_EQ(lastEvents(d.log, c.undoAppends.size()), c.undoAppends);
        expectFacts(d.store.state(), c.afterUndo);
        EXPECT_EQ(d.store.undoLabel(), std::nullopt);
        EXPECT_EQ(d.store.redoLabel(), c.label);

        EXPECT_EQ(d.store.redo(), c.label);
        expectFacts(d.store.state(), c.afterRedo);
        EXPECT_EQ(d.store.undoLabel(), c.label);
        EXPECT_EQ(d.store.redoLabel(), std::nullopt);
        expectFoldOfLog(d);
    }
}

TEST(UndoHistory, KeepsTheNewestHundredBatches)
{
    test::Device d("dev-aaaaa1");
    // Runs 101 times, a0 to a100, one more than the history holds, so the batch of a0 drops out.
    for (int i = 0; i <= 100; ++i)
        d.store.emit({plan("a" + std::to_string(i))});
    EXPECT_EQ(d.history.past().size(), historyLimit);

    for (std::size_t i = 0; i < historyLimit; ++i)
        ASSERT_EQ(d.store.undo(), "block");
    EXPECT_EQ(d.store.undo(), std::nullopt);
    // The undos took back a100 down to a1. The block a0 stays because its batch was forgotten, not
    // because it was undone.
    EXPECT_EQ(d.store.state().allocations.keys(), std::vector<std::string>{"a0"});
    EXPECT_EQ(d.history.future().size(), historyLimit);
}

TEST(UndoHistory, BatchesWithoutInversesLeaveTheHistoryAlone)
{
    test::Device d("dev-aaaaa1");
    d.store.emit({plan("a1")});
    d.store.emit({plan("a2")});
    // The version moves when the history changes, so an equal number later shows that nothing was
    // recorded or dropped.
    const auto version = d.history.version();

    // Not recorded, but appended.
    d.store.emit({draft("worker.added", "W", R"({"name":"Wyn"})")});
    EXPECT_EQ(d.history.version(), version);
    EXPECT_EQ(d.store.undoLabel(), "block");
    EXPECT_TRUE(d.store.state().workers.contains("W"));

    ASSERT_EQ(d.store.undo(), "block");
    // A rename after an undo keeps the undone batch redoable.
    d.store.emit({draft("worker.renamed", "W", R"({"name":"Wynne"})")});
    // An empty batch must not empty the future either.
    d.store.emit({});
    EXPECT_EQ(d.history.future().size(), 1u);
    EXPECT_EQ(d.store.redo(), "block");
    EXPECT_TRUE(d.store.state().allocations.contains("a2"));

    // A recorded batch empties the future.
    ASSERT_EQ(d.store.undo(), "block");
    // a1 is still planned here, so its removal has an inverse and is recorded.
    d.store.emit({draft("alloc.removed", "a1")});
    EXPECT_EQ(d.store.redoLabel(), std::nullopt);
    EXPECT_EQ(d.store.undoLabel(), "clear");
    EXPECT_EQ(d.store.redo(), std::nullopt);

    const auto before = d.history.version();
    d.history.clear();
    EXPECT_EQ(d.history.version(), before + 1);
    EXPECT_EQ(d.store.undoLabel(), std::nullopt);
    EXPECT_EQ(d.store.undo(), std::nullopt);
}

TEST(UndoHistory, AReplayIsNeverRecorded)
{
    test::Device d("dev-aaaaa1");
    d.store.emit({plan("a1")});
    bool sawReplay = false;
    auto unsubscribe = d.log.subscribe([&] {
        if (d.history.replaying() && !sawReplay) {
            // Set before emitting, because the emit changes the log and calls this listener again
            // while the replay is still running; otherwise it would recurse without end.
            sawReplay = true;
            d.store.emit({plan("echo")});
        }
    });
    ASSERT_EQ(d.store.undo(), "block");
    unsubscribe();

    EXPECT_TRUE(sawReplay);
    EXPECT_FALSE(d.history.replaying());
    EXPECT_TRUE(d.history.past().empty());
    // A planned block would normally be recorded and empty the future. Emitted during the replay
    // it does neither, yet it still reaches the state.
    EXPECT_EQ(d.history.future().size(), 1u);
    EXPECT_TRUE(d.store.state().allocations.contains("echo"));
    expectFoldOfLog(d);
}

TEST(UndoHistory, AFailedReplayEndsReplayingAndKeepsTheStepWhereItBelongs)
{
    test::Device d("dev-aaaaa1");
    // A draft the log refuses sits in the recorded batch, so the redo fails
    // before anything is written.
    d.history.record(d.store.state(), {draft("", "x"), plan("a1")});
    // Works although the batch was only recorded, not emitted: the inverse consists of events the
    // log accepts. The size and version are taken after it, so they measure the redo alone.
    ASSERT_EQ(d.store.undo(), "block");
    const auto size = d.log.all().size();
    const auto version = d.history.version();
    EXPECT_ANY_THROW(d.store.redo());
    EXPECT_FALSE(d.history.replaying());
    EXPECT_EQ(d.log.all().size(), size);
    EXPECT_EQ(d.history.version(), version);
    EXPECT_EQ(d.store.redoLabel(), "block");

    // A listener that throws after the events went in: the undo is done.
    d.history.clear();
    d.store.emit({plan("a2")});
    bool thrown = false;
    auto unsubscribe = d.log.subscribe([&] {
        if (!thrown) {
            // Throws only once, so later notifications pass.
            thrown = true;
            throw std::runtime_error("listener failed");
        }
    });
    EXPECT_THROW(d.store.undo(), std::runtime_error);
    unsubscribe();
    EXPECT_FALSE(d.history.replaying());
    // The removal is already in the log, so the step has to move to the redo side; left in the
    // past, it could be undone a second time.
    EXPECT_TRUE(d.history.past().empty());
    EXPECT_EQ(d.store.redoLabel(), "block");
}

TEST(Store, ARefusedBatchLeavesNoUndoStep)
{
    test::Device d("dev-aaaaa1");
    d.store.emit({plan("a1")});
    const auto size = d.log.all().size();
    EXPECT_THROW(d.store.emit({plan("a2"), draft("", "x")}), std::invalid_argument);
    // The first draft is valid by itself, so an unchanged size shows that the log takes a batch
    // whole or not at all.
    EXPECT_EQ(d.log.all().size(), size);
    EXPECT_EQ(d.history.past().size(), 1u);
    EXPECT_EQ(d.store.undoLabel(), "block");
}

TEST(Store, TellsItsSubscribersAfterEveryFoldAndHistoryChange)
{
    test::Device d("dev-aaaaa1");
    std::vector<std::size_t> seen; // allocations in the state at each notification
    // Reading the state inside the callback shows the order of the steps: a 0 followed by a 1
    // means that the first call came before the fold.
    auto unsubscribe = d.store.subscribe([&] { seen.push_back(d.store.state().allocations.size()); });

    d.store.emit({plan("a1")}); // recorded first, against the old state; then folded
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
    seen.clear();
    d.store.emit({draft("worker.added", "W")}); // appended only
    EXPECT_EQ(seen, (std::vector<std::size_t>{1}));
    seen.clear();
    d.store.undo(); // folded, then the history moves
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0}));
    seen.clear();
    d.history.clear();
    EXPECT_EQ(seen, (std::vector<std::size_t>{0}));

    unsubscribe();
    d.store.emit({plan("a2")});
    // The one entry left is from the clear above; the last emit added none.
    EXPECT_EQ(seen.size(), 1u);
}

TEST(Store, StatesAreReplacedWholeAndFollowEveryChangeOfTheLog)
{
    test::Device a("dev-aaaaa1", 2'000'000);
    test::Device b("dev-bbbbb2", 1'000'000); // stamps earlier than a's
    a.store.emit({plan("a1"), draft("worker.added", "A")});
    // Holds on to the state as it is now; the later emit must put a new one in its place and leave
    // this one unchanged.
    const std::shared_ptr<const FarmState> kept = a.store.sharedState();

    a.clock.advance(5);
    a.store.emit({draft("alloc.planned", "a1", R"({"date":"e"})"), draft("worker.added", "B")});
    EXPECT_EQ(kept->allocations.find("a1")->date, "d");
    EXPECT_EQ(a.store.state().allocations.find("a1")->date, "e");

    // b's events sort in before a's: the store must not take a's old events
    // for a prefix that is still in place.
    b.store.emit({draft("alloc.planned", "a1", R"({"date":"b"})"), draft("worker.added", "C"), plan("b1")});
    a.log.importJsonl(b.log.exportJsonl());
    // By time, a1 is planned for "b", then "d", then "e", so the latest stamp wins although b's
    // events arrived last. Worker C comes first for the same reason.
    EXPECT_EQ(a.store.state().allocations.find("a1")->date, "e");
    EXPECT_EQ(a.store.state().workerOrder, (std::vector<std::string>{"C", "A", "B"}));
    expectFoldOfLog(a);

    // A reset followed by as many new events as before.
    const std::size_t count = a.log.all().size();
    // The log held 7 events, 4 from a and 3 from b, and gets 7 again below. A store that compared
    // only the number of events could take the new log for the old one.
    a.log.reset();
    EXPECT_TRUE(a.store.state().allocations.empty());
    std::vector<EventDraft> fresh;
    for (std::size_t i = 0; i < count; ++i)
        fresh.push_back(draft("worker.added", "N" + std::to_string(i)));
    // Goes straight to the log, past the store's emit, so the store has to pick up the change by
    // following the log.
    a.log.append(fresh);
    EXPECT_EQ(a.store.state().workerOrder.size(), count);
    EXPECT_TRUE(a.store.state().allocations.empty());
    expectFoldOfLog(a);
}

} // namespace
} // namespace ht
