// Opening the stored log on a thread of its own while the window comes up.

#include "shell/log_opening.h"

#include "demo/demo_seed.h"
#include "planning/board_layout.h"
#include "planning/close_out_draft.h"
#include "shell/build_stamp.h"
#include "workers/roster.h"
#include "workers/timesheet.h"

#include "log/clock.h"
#include "log/event_log.h"
#include "log/sqlite_store.h"
#include "state/farm_state.h"
#include "state/state_snapshot.h"
#include "state/store.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;

class LogOpeningTest : public ::testing::Test
{
protected:
    std::string database() const { return (m_root / "harrowtally.sqlite3").string(); }

    // A log of two workers, and its state saved beside it as a quit saves it.
    void saveTwoWorkersAndTheirState()
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        UndoHistory history(log);
        Store store(log, history);
        store.emit({EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                    EventDraft("worker.added", "w2", Json{{"name", "Ben"}})});
        ASSERT_TRUE(store.saveState(programBuildStamp())) << storage.lastError();
    }

    test::TempFolder m_folder{"ht-opening"};
    const fs::path& m_root = m_folder.path();
    FixedClock m_clock{1754300000000, std::chrono::year_month_day{std::chrono::year{2025},
                                                                  std::chrono::August, std::chrono::day{4}}};
    SystemRandom m_random;
};

// What the opening hands over is the stored log, and a state that is its
// fold; a store built on it goes on folding from there.
TEST_F(LogOpeningTest, HandsOverTheStoredLogAndItsFold)
{
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                    EventDraft("worker.added", "w2", Json{{"name", "Ben"}})});
    }
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    ASSERT_NE(opened.log, nullptr);
    ASSERT_EQ(opened.log->all().size(), 2u);
    ASSERT_NE(opened.state, nullptr);
    EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
    EXPECT_EQ(opened.state->workerOrder, (std::vector<std::string>{"w1", "w2"}));

    UndoHistory history(*opened.log);
    Store store(*opened.log, history, opened.state);
    store.emit({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    EXPECT_EQ(store.state(), foldEvents(opened.log->all()));
    EXPECT_EQ(store.state().workerOrder.size(), 3u);
}

// Without a saved state the log is folded as it is read; the fold is only
// taken when the log stands in the order its rows were read. An event
// taken in from another device, stamped before this device's last change
// but stored after it, must land where its stamp puts it.
TEST_F(LogOpeningTest, AColdStartFoldsTheLogInItsOwnOrder)
{
    struct Case
    {
        const char* name;
        bool foreignRenameStampedEarlier;
        const char* shownName;
    };
    const Case cases[] = {
        {"one device", false, "Bo"},
        {"a rename from another device sorted in", true, "Bo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(database());
        {
            SqliteStore storage(database());
            EventLog log(storage, m_clock, m_random);
            log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                        EventDraft("alloc.planned", "a1",
                                   Json{{"date", "2025-08-04"}, {"workerId", "w1"}, {"thirds", {0, 1}}}),
                        // Escapes take the reader's general way.
                        EventDraft("worker.added", "w2", Json{{"name", "Ben \"B\""}})});
            log.append({EventDraft("worker.renamed", "w1", Json{{"name", "Bo"}})});
            if (c.foreignRenameStampedEarlier) {
                // Stored last, it sorts before "Bo" (counter 2 against 3 at the same moment).
                Json rename = {{"device_id", "dev-zzzzzz"},
                               {"seq", 1},
                               {"hlc", formatStamp(m_clock.nowMillis(), 2, "dev-zzzzzz")},
                               {"type", "worker.renamed"},
                               {"v", 1},
                               {"entity_id", "w1"},
                               {"payload", {{"name", "Cy"}}}};
                ASSERT_EQ(log.ingest({*eventFromJson(rename)}), 1u);
                ASSERT_EQ(log.all().back().payloadText(), R"({"name":"Bo"})");
            }
        }
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        ASSERT_NE(opened.state, nullptr);
        EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
        EXPECT_EQ(opened.state->workers.find("w1")->name, c.shownName);
        EXPECT_EQ(opened.state->workers.find("w2")->name, "Ben \"B\"");
        ASSERT_NE(opened.state->allocations.find("a1"), nullptr);
        EXPECT_EQ(opened.state->allocations.find("a1")->thirds, (std::vector<int>{0, 1}));
    }
}

// A first start seeds the empty store before folding, so the window's first
// paint shows the demo farm.
TEST_F(LogOpeningTest, SeedsAnEmptyStore)
{
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    EXPECT_FALSE(opened.log->all().empty());
    EXPECT_FALSE(opened.state->workerOrder.empty());
    EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
}

// A store that cannot be opened fails the take with the store's own reason,
// once; the thread is not left behind.
TEST_F(LogOpeningTest, AFailureReachesTheTake)
{
    std::ofstream(m_root / "file") << "not a folder";
    LogOpening opening((m_root / "file" / "harrowtally.sqlite3").string(), m_clock, m_random);
    try {
        opening.take();
        FAIL() << "the opening should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open store"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(opening.ended());
    EXPECT_THROW(opening.take(), std::logic_error);
}

// The opening tells a damaged store file from one it cannot reach, for
// the start to offer moving it aside only then.
TEST_F(LogOpeningTest, AFailureOnADamagedFileSaysSo)
{
    std::ofstream(database(), std::ios::binary) << std::string(4096, 'x');
    LogOpening damaged(database(), m_clock, m_random);
    EXPECT_THROW(damaged.take(), StoreDamaged);
    EXPECT_TRUE(damaged.failedOnDamage());
    EXPECT_NE(damaged.failure(), std::nullopt);

    std::ofstream(m_root / "file") << "not a folder";
    LogOpening unreachable((m_root / "file" / "harrowtally.sqlite3").string(), m_clock, m_random);
    EXPECT_THROW(unreachable.take(), std::runtime_error);
    EXPECT_FALSE(unreachable.failedOnDamage());
}

// An empty farm is still empty at the next start: the store file holds the
// normal day alone and is not seeded again; a file exported from the demo
// before merges back in full.
TEST_F(LogOpeningTest, AnEmptyFarmStaysEmptyAcrossARestart)
{
    std::string exported;
    std::size_t demoEvents = 0;
    {
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        ASSERT_TRUE(isUntouchedDemo(*opened.log));
        exported = opened.log->exportJsonl();
        demoEvents = opened.log->all().size();
        startEmptyFarm(*opened.log);
    }
    {
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        ASSERT_EQ(opened.log->all().size(), 1u);
        EXPECT_EQ(opened.log->all().front().type(), "settings.normal_day");
        EXPECT_TRUE(opened.state->workerOrder.empty());
        EXPECT_TRUE(opened.state->nodeOrder.empty());
        EXPECT_FALSE(isUntouchedDemo(*opened.log));
        EXPECT_EQ(opened.log->importJsonl(exported).added, demoEvents);
    }
    LogOpening opening(database(), m_clock, m_random);
    EXPECT_EQ(opening.take().log->all().size(), demoEvents + 1);
}

// Started from the state the last run saved, the demo is known as such
// before the log is read: the banner needs no read at start.
TEST_F(LogOpeningTest, TheUntouchedDemoIsKnownBeforeTheLogIsRead)
{
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        seedIfEmpty(log, m_clock);
        UndoHistory history(log);
        Store store(log, history);
        ASSERT_TRUE(store.saveState(programBuildStamp())) << storage.lastError();
    }
    LogOpening opening(database(), m_clock, m_random);
    ASSERT_TRUE(opening.waitForSavedState());
    OpenedLog opened = opening.take();
    ASSERT_TRUE(opened.awaitFold);
    EXPECT_FALSE(opened.log->loaded());
    EXPECT_TRUE(mayBeUntouchedDemo(*opened.log, opened.savedEventCount));
    EXPECT_FALSE(opened.log->loaded());
}

// A start that ends early (the window system failing) closes an opening it
// never took: the store is written and released, and opens again.
TEST_F(LogOpeningTest, AnOpeningNeverTakenClosesTheStore)
{
    {
        LogOpening opening(database(), m_clock, m_random);
    }
    LogOpening again(database(), m_clock, m_random);
    OpenedLog opened = again.take();
    EXPECT_FALSE(opened.log->all().empty());
}

// With the state the last run saved, the farm is handed over before the log
// has been read, and the start can wait for it rather than show an empty
// window first; the store then settles on the log's fold, keeping the saved
// state itself when the two agree. The next change drops it, so the start
// after it reads the log first.
TEST_F(LogOpeningTest, HandsOverTheSavedStateBeforeTheLogIsRead)
{
    ASSERT_NO_FATAL_FAILURE(saveTwoWorkersAndTheirState());
    {
        LogOpening opening(database(), m_clock, m_random);
        EXPECT_TRUE(opening.waitForSavedState());
        OpenedLog opened = opening.take();
        ASSERT_TRUE(opened.awaitFold);
        EXPECT_EQ(opened.savedEventCount, 2u);
        EXPECT_EQ(opened.state->workerOrder, (std::vector<std::string>{"w1", "w2"}));
        UndoHistory history(*opened.log);
        const std::unique_ptr<Store> store = storeOver(opened, history);
        const std::shared_ptr<const FarmState> shown = store->sharedState();
        store->settle();
        EXPECT_FALSE(opening.failure().has_value());
        EXPECT_EQ(store->sharedState(), shown);
        EXPECT_TRUE(store->keptSavedState());
        EXPECT_EQ(store->state(), foldEvents(opened.log->all()));
        store->emit({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    }
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    EXPECT_FALSE(opened.awaitFold);
    EXPECT_EQ(opened.state->workerOrder.size(), 3u);
}

// After the saved state is handed over, the log is read only once something
// asks for it: the window after its first paint, a call of the log, the
// store settling, or the end of the opening or of what it handed over.
TEST_F(LogOpeningTest, AfterTheSavedStateTheLogIsReadWhenAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(saveTwoWorkersAndTheirState());
    struct Case
    {
        const char* name;
        std::function<void(LogOpening&, OpenedLog&)> ask;
    };
    const std::vector<Case> cases = {
        {"asked", [](LogOpening& opening, OpenedLog&) { opening.readLog(); }},
        {"a call of the log",
         [](LogOpening&, OpenedLog& opened) { EXPECT_EQ(opened.log->all().size(), 2u); }},
        {"the store settling",
         [](LogOpening&, OpenedLog& opened) {
             UndoHistory history(*opened.log);
             const std::unique_ptr<Store> store = storeOver(opened, history);
             store->settle();
             EXPECT_EQ(store->eventCount(), 2u);
         }},
        {"what was handed over let go", [](LogOpening&, OpenedLog& opened) { opened = OpenedLog(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        ASSERT_TRUE(opened.awaitFold);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(opening.ended());
        EXPECT_FALSE(opened.log->loaded());
        c.ask(opening, opened);
        for (int waited = 0; !opening.ended() && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(opening.ended());
        EXPECT_FALSE(opening.failure().has_value());
    }
    // Never taken: the opening reads what it holds back and ends.
    LogOpening untaken(database(), m_clock, m_random);
}

// A saved state that is not the fold of the log as read is shown only until
// the fold is ready; one saved by another build, which may fold otherwise,
// or one that cannot be decoded, is not shown at all.
TEST_F(LogOpeningTest, AWrongSavedStateGivesWayToTheFold)
{
    FarmState other;
    other.workers.set("w9", Worker{"w9", "Someone else", false, std::nullopt});
    other.workerOrder = {"w9"};
    struct Case
    {
        const char* name;
        std::function<std::string(const EventLog&)> bytes;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"other events", [&](const EventLog&) { return encodeSavedFold(other, programBuildStamp(), 0); },
         true},
        {"other build",
         [&](const EventLog& log) { return encodeSavedFold(other, "another build", log.textDigest()); },
         false},
        {"damaged",
         [&](const EventLog& log) {
             return encodeSavedFold(other, programBuildStamp(), log.textDigest()).substr(0, 40);
         },
         false},
    };
    ASSERT_FALSE(programBuildStamp().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            SqliteStore storage(database());
            EventLog log(storage, m_clock, m_random);
            if (log.all().empty())
                log.append({EventDraft("worker.added", "w1", Json{{"name", "Ana"}})});
            ASSERT_TRUE(storage.saveState(c.bytes(log), static_cast<std::int64_t>(log.all().size())));
        }
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        UndoHistory history(*opened.log);
        EXPECT_EQ(static_cast<bool>(opened.awaitFold), c.shown);
        const std::unique_ptr<Store> store = storeOver(opened, history);
        if (c.shown) {
            EXPECT_EQ(store->state().workerOrder, (std::vector<std::string>{"w9"}));
        }
        store->settle();
        EXPECT_FALSE(store->keptSavedState());
        EXPECT_EQ(store->state(), foldEvents(opened.log->all()));
        EXPECT_EQ(store->state().workerOrder, (std::vector<std::string>{"w1"}));
    }
}

// Bytes of a real saved state changed in place, as a bad sector or a stray
// write changes them: the state is passed over and the log folded, without a
// word to the user. Without the checksum, a changed name decodes and is shown.
TEST_F(LogOpeningTest, ASavedStateWithChangedBytesIsPassedOver)
{
    ASSERT_NO_FATAL_FAILURE(saveTwoWorkersAndTheirState());
    std::string bytes;
    std::int64_t count = 0;
    {
        SqliteStore storage(database());
        const std::optional<SavedState> saved = storage.savedState();
        ASSERT_TRUE(saved.has_value());
        bytes = saved->bytes;
        count = saved->eventCount;
    }
    const std::size_t name = bytes.find("Ben");
    ASSERT_NE(name, std::string::npos);
    struct Case
    {
        const char* name;
        std::size_t at;
        char mask;
    };
    const std::vector<Case> cases = {
        {"a worker's name", name + 1, 0x01},
        {"the checksum", 3, 0x40},
        {"the digest", bytes.size() / 4, 0x08},
        {"the last byte", bytes.size() - 1, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string changed = bytes;
        changed[c.at] = static_cast<char>(changed[c.at] ^ c.mask);
        {
            SqliteStore storage(database());
            ASSERT_TRUE(storage.saveState(changed, count)) << storage.lastError();
        }
        ::testing::internal::CaptureStderr();
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(opened.awaitFold);
        ASSERT_NE(opened.state->workers.find("w2"), nullptr);
        EXPECT_EQ(opened.state->workers.find("w2")->name, "Ben");
        EXPECT_EQ(*opened.state, foldEvents(opened.log->all()));
    }
}

// A saved state that decodes, with the digest of the very events of the log,
// and is still not their fold (saved wrong, by a fault of the program's own):
// the check made at the first quiet moment finds it, the store takes the fold
// in one step (with the changes made since on top) and says so, and the
// saved state is the fold from then on.
TEST_F(LogOpeningTest, AShownStateThatIsNotTheFoldGivesWayToItOnceChecked)
{
    ASSERT_NO_FATAL_FAILURE(saveTwoWorkersAndTheirState());
    {
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        FarmState wrong = foldEvents(log.all());
        wrong.workers.set("w2", Worker{"w2", "Bea", false, std::nullopt});
        ASSERT_TRUE(storage.saveState(encodeSavedFold(wrong, programBuildStamp(), log.textDigest()),
                                      static_cast<std::int64_t>(log.all().size())));
    }
    LogOpening opening(database(), m_clock, m_random);
    OpenedLog opened = opening.take();
    UndoHistory history(*opened.log);
    const std::unique_ptr<Store> store = storeOver(opened, history);
    store->settle();
    EXPECT_TRUE(store->keptSavedState());
    ASSERT_EQ(store->state().workers.find("w2")->name, "Bea");
    int told = 0;
    const Store::Unsubscribe unsubscribe = store->subscribe([&] { ++told; });

    const std::optional<StateToSave> held = store->stateToSave();
    ASSERT_TRUE(held.has_value());
    std::shared_ptr<const FarmState> fold;
    std::size_t foldCount = 0;
    std::uint64_t foldEpoch = 0;
    ::testing::internal::CaptureStderr();
    {
        StateKeeper keeper(database(), programBuildStamp(), m_clock,
                           [&](std::shared_ptr<const FarmState> f, std::size_t count, std::uint64_t epoch) {
                               fold = std::move(f);
                               foldCount = count;
                               foldEpoch = epoch;
                           });
        keeper.keep({*held, opened.log->orderEpoch(), true});
        keeper.finish();
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not the fold of the stored log"),
              std::string::npos);
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(*fold, foldEvents(opened.log->all()));
    EXPECT_EQ(foldCount, 2u);

    // A change made while the check ran is folded onto the fold taken.
    store->emit({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    store->replaceFold(fold, foldCount, foldEpoch);
    EXPECT_EQ(store->state(), foldEvents(opened.log->all()));
    EXPECT_EQ(store->state().workers.find("w2")->name, "Ben");
    EXPECT_EQ(store->state().workerOrder.size(), 3u);
    EXPECT_EQ(told, 2);
    unsubscribe();
}

// Whether the state held is the fold, as the check finds it: the same, not
// the same, or unknown once the stored log holds other events than the
// state folds.
TEST_F(LogOpeningTest, TheFoldCheckComparesWithTheStoredLogAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(saveTwoWorkersAndTheirState());
    SqliteStore storage(database());
    EventLog log(storage, m_clock, m_random);
    const auto held = [&](FarmState state) {
        return StateToSave{std::make_shared<const FarmState>(std::move(state)), log.all().size(),
                           log.textDigest()};
    };
    const FarmState folded = foldEvents(log.all());
    EXPECT_EQ(checkFold(database(), held(folded), m_clock).outcome, FoldCheck::Outcome::Same);
    FarmState renamed = folded;
    renamed.workers.set("w1", Worker{"w1", "Anna", false, std::nullopt});
    const FoldCheck different = checkFold(database(), held(renamed), m_clock);
    EXPECT_EQ(different.outcome, FoldCheck::Outcome::Different);
    ASSERT_NE(different.fold, nullptr);
    EXPECT_EQ(*different.fold, folded);

    const StateToSave before = held(folded);
    log.append({EventDraft("worker.added", "w3", Json{{"name", "Cy"}})});
    EXPECT_EQ(checkFold(database(), before, m_clock).outcome, FoldCheck::Outcome::Unknown);
    // Nothing was written by the check.
    EXPECT_EQ(log.all().size(), 3u);
}

// The state is saved on the keeper's thread with a connection of its own; a
// change stored after the state was taken makes the store refuse it, so a
// saved state never claims events it does not fold.
TEST_F(LogOpeningTest, TheKeeperSavesOnlyAStateOfTheStoredEvents)
{
    SqliteStore storage(database());
    EventLog log(storage, m_clock, m_random);
    UndoHistory history(log);
    Store store(log, history);
    store.emit({EventDraft("worker.added", "w1", Json{{"name", "Ana"}})});
    StateKeeper keeper(database(), programBuildStamp(), m_clock, {});

    const std::optional<StateToSave> taken = store.stateToSave();
    ASSERT_TRUE(taken.has_value());
    store.emit({EventDraft("worker.added", "w2", Json{{"name", "Ben"}})});
    keeper.keep({*taken, log.orderEpoch(), false});
    keeper.finish();
    EXPECT_FALSE(storage.savedState().has_value());
    EXPECT_EQ(keeper.lastSaved(), nullptr);

    const std::optional<StateToSave> now = store.stateToSave();
    ASSERT_TRUE(now.has_value());
    keeper.keep({*now, log.orderEpoch(), false});
    keeper.finish();
    const std::optional<SavedState> saved = storage.savedState();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->eventCount, 2);
    const std::optional<SavedFold> fold = decodeSavedFold(saved->bytes);
    ASSERT_TRUE(fold.has_value());
    EXPECT_EQ(fold->state, store.state());
    EXPECT_EQ(keeper.lastSaved(), store.sharedState());
}

// A program killed after its state was saved at a quiet moment (never at a
// quit) starts warm: the next opening hands over that state before reading
// the log, and it proves to be the fold.
TEST_F(LogOpeningTest, AStartAfterAKillFollowingAQuietMomentIsWarm)
{
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Nothing of the test's own outlives this: the process is killed.
        SqliteStore storage(database());
        EventLog log(storage, m_clock, m_random);
        UndoHistory history(log);
        Store store(log, history);
        store.emit({EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                    EventDraft("worker.added", "w2", Json{{"name", "Ben"}})});
        StateKeeper keeper(database(), programBuildStamp(), m_clock, {});
        if (const std::optional<StateToSave> save = store.stateToSave())
            keeper.keep({*save, log.orderEpoch(), false});
        keeper.finish();
        ::kill(::getpid(), SIGKILL);
        std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    LogOpening opening(database(), m_clock, m_random);
    EXPECT_TRUE(opening.waitForSavedState());
    OpenedLog opened = opening.take();
    ASSERT_TRUE(opened.awaitFold);
    EXPECT_EQ(opened.state->workerOrder, (std::vector<std::string>{"w1", "w2"}));
    UndoHistory history(*opened.log);
    const std::unique_ptr<Store> store = storeOver(opened, history);
    const std::shared_ptr<const FarmState> shown = store->sharedState();
    store->settle();
    EXPECT_EQ(store->sharedState(), shown);
}

// A day closed out on the real store keeps what it was closed with after a
// worker is added and another's day length changes the same day, across a
// restart from the state the quit saved and across one that folds the log.
TEST_F(LogOpeningTest, AClosedDayStaysClosedWithItsFiguresAcrossARestart)
{
    const char* past = "2025-07-28";
    const auto closedRowOf = [&](const FarmState& state) {
        const PlanningDay day = buildPlanningDay(state, past, m_clock);
        EXPECT_EQ(day.status, DayStatus::Closed);
        EXPECT_EQ(day.rows.size(), 1u) << "the worker added later has no row";
        return day.rows.empty() ? BoardRow{} : day.rows[0];
    };
    std::string sheet;
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "warm start" : "cold start");
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        {
            SqliteStore storage(database());
            EventLog log(storage, m_clock, m_random);
            UndoHistory history(log);
            Store store(log, history);
            store.emit(
                {EventDraft("area.added", "a1", Json{{"name", "Orchard"}}),
                 EventDraft("task.added", "t1", Json{{"name", "Pruning"}, {"parentId", "a1"}}),
                 EventDraft("worker.added", "w1", Json{{"name", "Ana"}}),
                 EventDraft(
                     "alloc.planned", "x1",
                     Json{{"date", past}, {"workerId", "w1"}, {"nodeId", "t1"}, {"thirds", {0, 1, 2}}})});
            store.emit(closeOutBatch(store.state(), openCloseOutDraft(store.state(), past, "w1"), m_clock));
            sheet = timesheetCsv(store.state(), "2025-07-01", "2025-07-31");
            store.emit({*addWorkerDraft("Ben", m_clock), dayHoursDraft("w1", 6)});
            if (saved) {
                ASSERT_TRUE(store.saveState(programBuildStamp())) << storage.lastError();
            }
        }
        LogOpening opening(database(), m_clock, m_random);
        OpenedLog opened = opening.take();
        EXPECT_EQ(bool(opened.awaitFold), saved);
        // What the start shows first: the saved state, or the fold.
        const FarmState& shown = *opened.state;
        const BoardRow row = closedRowOf(shown);
        EXPECT_TRUE(row.closed);
        EXPECT_EQ(row.subLine, "8 h day");
        EXPECT_EQ(row.totalText, "8 h");
        EXPECT_FALSE(row.totalOffBudget);
        EXPECT_EQ(timesheetCsv(shown, "2025-07-01", "2025-07-31"), sheet);
        EXPECT_DOUBLE_EQ(dayLengthShown(shown, *shown.workers.find("w1"), "2025-08-04"), 6);
        UndoHistory history(*opened.log);
        const std::unique_ptr<Store> store = storeOver(opened, history);
        store->settle();
        EXPECT_EQ(store->state(), foldEvents(opened.log->all()));
        EXPECT_EQ(closedRowOf(store->state()).subLine, "8 h day");
    }
    EXPECT_NE(sheet.find("\r\n2025-07-28,Ana,9,8,0,"), std::string::npos) << sheet;
}

// A data folder copied to set up another device (the whole folder, with a
// saved state, as a file manager copies it): the copy takes a new id before
// it writes anything, through either way of opening; the original keeps its own.
TEST_F(LogOpeningTest, ACopiedDataFolderTakesANewIdAndTheOriginalKeepsItsOwn)
{
    const fs::path ledger = m_root / "state";
    const fs::path office = m_root / "office";
    fs::create_directories(office);
    const auto guardFor = [&](const fs::path& folder) { return IdentityGuard{currentPlace(folder), ledger}; };
    std::string id;
    {
        OpenedLog opened =
            openLog((office / "harrowtally.sqlite3").string(), m_clock, m_random, guardFor(office));
        id = opened.log->deviceId();
        UndoHistory history(*opened.log);
        Store store(*opened.log, history, opened.state);
        store.emit({EventDraft("worker.added", "w9", Json{{"name", "Dee"}})});
        ASSERT_TRUE(store.saveState(programBuildStamp()));
    }
    for (const char* name : {"laptop", "tablet"}) {
        SCOPED_TRACE(name);
        const fs::path copy = m_root / name;
        fs::copy(office, copy, fs::copy_options::recursive);
        const std::string path = (copy / "harrowtally.sqlite3").string();
        OpenedLog opened = std::string(name) == "laptop"
                               ? openLog(path, m_clock, m_random, guardFor(copy))
                               : LogOpening(path, m_clock, m_random, guardFor(copy)).take();
        if (opened.readNow)
            opened.readNow();
        const std::string renewed = opened.log->deviceId();
        EXPECT_NE(renewed, id);
        ASSERT_TRUE(opened.log->identityNotice());
        EXPECT_EQ(opened.log->identityNotice()->reason, RenewalReason::Copied);
        EXPECT_TRUE(opened.log->holds(id, opened.log->all().front().seq()));
        opened.log->append({EventDraft("worker.renamed", "w9", Json{{"name", "Dee B"}})});
        EXPECT_EQ(opened.log->all().back().identityKey(), renewed + "/1");
        opened = OpenedLog();
        EXPECT_EQ(openLog(path, m_clock, m_random, guardFor(copy)).log->deviceId(), renewed);
    }
    OpenedLog original =
        openLog((office / "harrowtally.sqlite3").string(), m_clock, m_random, guardFor(office));
    EXPECT_EQ(original.log->deviceId(), id);
    EXPECT_FALSE(original.log->identityNotice());
}

} // namespace
} // namespace ht
