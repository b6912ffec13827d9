// A store shown from the state the last run saved, while its log is read.

#include "log/clock.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/device.h"
#include "state/state_snapshot.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ht {
namespace {

// A log of two workers and a block, and a store over a saved state that may or may not
// be its fold; the fold is handed over when the store asks for it.
struct SavedStart
{
    explicit SavedStart(FarmState saved)
        : log(memory, clock, random), history(log),
          store(log, history, std::make_shared<const FarmState>(std::move(saved)), 3, [this] {
              ++awaited;
              FoldedLog folded;
              folded.state = std::make_shared<const FarmState>(foldEvents(log.all()));
              folded.eventCount = log.all().size();
              folded.orderEpoch = log.orderEpoch();
              return std::optional<FoldedLog>(folded);
          })
    {
    }

    static std::vector<EventDraft> stored()
    {
        return {EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                EventDraft("worker.added", "w2", Json{{"name", "Ben"}}),
                EventDraft(
                    "alloc.planned", "a1",
                    Json{{"date", "2026-07-28"}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1}}})};
    }

    MemoryStore memory;
    FixedClock clock{1'780'000'000'000};
    test::ConstantRandom random;
    EventLog log;
    // Stored before the store exists, as the last run left it.
    bool prepared = (log.append(stored()), true);
    UndoHistory history;
    Store store;
    int awaited = 0;
};

FarmState foldOf(const std::vector<EventDraft>& drafts)
{
    MemoryStore memory;
    FixedClock clock{1'780'000'000'000};
    test::ConstantRandom random;
    EventLog log(memory, clock, random);
    log.append(drafts);
    return foldEvents(log.all());
}

// Until it settles the store shows the saved state and waits for nothing; a
// change settles it first, so the change and its undo are taken against the
// log's fold, not against a saved state that has gone stale.
TEST(SavedStateStoreTest, AChangeSettlesOnTheFoldFirst)
{
    // Saved by a run that knew only Ana.
    SavedStart start(foldOf({EventDraft("worker.added", "w1", Json{{"name", "Ana"}})}));
    EXPECT_FALSE(start.store.settled());
    EXPECT_EQ(start.store.state().workerOrder, (std::vector<std::string>{"w1"}));
    EXPECT_EQ(start.store.eventCount(), 3u);
    EXPECT_EQ(start.awaited, 0);

    start.store.emit({EventDraft("alloc.removed", "a1")});
    EXPECT_TRUE(start.store.settled());
    EXPECT_EQ(start.awaited, 1);
    EXPECT_EQ(start.store.state(), foldEvents(start.log.all()));
    EXPECT_FALSE(start.store.state().allocations.contains("a1"));

    // Against the saved state there would be nothing to put back.
    EXPECT_EQ(start.store.undo(), std::optional<std::string>("clear"));
    const Allocation* back = start.store.state().allocations.find("a1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->thirds, (std::vector<int>{0, 1}));
    EXPECT_EQ(start.store.state().workerOrder, (std::vector<std::string>{"w1", "w2"}));
}

// Settling tells the listeners of the log and of the store, so that what
// only the read log knows (its damage, its count) and a stale saved state
// are shown again; the same state stays the same object.
TEST(SavedStateStoreTest, SettlingTellsTheListeners)
{
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "current");
        SavedStart start(stale ? FarmState{} : foldOf(SavedStart::stored()));
        const std::shared_ptr<const FarmState> before = start.store.sharedState();
        int logTold = 0;
        int storeTold = 0;
        const auto unsubscribeLog = start.log.subscribe([&] { ++logTold; });
        const auto unsubscribeStore = start.store.subscribe([&] { ++storeTold; });
        start.store.settle();
        start.store.settle();
        EXPECT_EQ(start.awaited, 1);
        EXPECT_EQ(logTold, 1);
        EXPECT_GE(storeTold, 1);
        EXPECT_EQ(start.store.state(), foldEvents(start.log.all()));
        unsubscribeLog();
        unsubscribeStore();
    }
}

// A state is saved only when it is the fold of exactly what is stored, and
// a later start can read it back.
TEST(SavedStateStoreTest, SavesTheFoldOfTheStoredLog)
{
    test::Device device("dev-a");
    device.store.emit(SavedStart::stored());
    EXPECT_FALSE(device.store.saveState(""));
    ASSERT_TRUE(device.store.saveState("build 1"));
    const std::optional<SavedState> saved = device.memory.savedState();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->eventCount, 3);
    const std::optional<SavedFold> decoded = decodeSavedFold(saved->bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->state, device.store.state());
    EXPECT_EQ(decoded->buildStamp, "build 1");
    EXPECT_EQ(decoded->digest, device.log.textDigest());

    // A change the store could not write.
    device.memory.setFailing(true);
    ::testing::internal::CaptureStderr();
    device.store.emit({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    ::testing::internal::GetCapturedStderr();
    device.memory.setFailing(false);
    EXPECT_FALSE(device.store.saveState("build 1"));
}

} // namespace
} // namespace ht
