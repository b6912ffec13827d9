// The fold saved beside the log, and a log read on another thread.

#include "log/event_log.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "log_test_support.h"
#include "support/immutable_file.h"
#include "support/run_sql.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ht {
namespace {

namespace fs = std::filesystem;
using test::runSql;

constexpr std::int64_t july2026 = 1785218400000;

class SavedStateTest : public ::testing::Test
{
protected:
    std::string path() const { return (m_folder.path() / "store.db").string(); }

    test::TempFolder m_folder{"ht-saved"};
    FixedClock wall{july2026};
    test::ScriptedRandom random{{0.5}};
};

// The saved state outlives the store and is read back as it was, until a
// write of events, whichever kind, drops it in the same transaction.
TEST_F(SavedStateTest, IsKeptUntilTheEventsAreWritten)
{
    const std::string bytes("state\0with a zero", 17);
    const std::vector<std::pair<const char*, std::function<void(EventLog&, SqliteStore&)>>> writes = {
        {"append", [](EventLog& log, SqliteStore&) { log.append({EventDraft("a.b", "2")}); }},
        {"reset", [](EventLog& log, SqliteStore&) { log.reset(); }},
        {"set aside", [](EventLog&, SqliteStore& store) { ASSERT_TRUE(store.setAside({1})); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        fs::remove_all(m_folder.path());
        fs::create_directories(m_folder.path());
        {
            SqliteStore store(path());
            EventLog log(store, wall, random);
            log.append({EventDraft("a.b", "1")});
            EXPECT_TRUE(log.saveFoldedState(bytes)) << store.lastError();
        }
        SqliteStore store(path());
        const std::optional<SavedState> saved = store.savedState();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->bytes, bytes);
        EXPECT_EQ(saved->eventCount, 1);

        EventLog log(store, wall, random);
        write(log, store);
        EXPECT_FALSE(store.savedState().has_value());
        SqliteStore reopened(path());
        EXPECT_FALSE(reopened.savedState().has_value());
    }
}

// A state is saved only as the fold of exactly what is stored, and one that
// no longer matches the stored events is not handed out, even when a writer
// that does not know about it left it in place.
TEST_F(SavedStateTest, OnlyAStateOfExactlyTheStoredEventsIsUsed)
{
    SqliteStore store(path());
    EventLog log(store, wall, random);
    log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    EXPECT_FALSE(store.saveState("x", 3));
    EXPECT_EQ(store.lastError(), "the saved state does not fold the stored events");
    ASSERT_TRUE(store.saveState("x", 2));

    // Another writer's row and count, written as if the saved state were not there.
    runSql(path(), "INSERT INTO events (key, device_id, seq, hlc, text) VALUES ('k', 'd', 1, 'h', '{}');"
                   "UPDATE log_meta SET value = 3 WHERE name = 'count';");
    EXPECT_FALSE(store.savedState().has_value());
    runSql(path(), "DELETE FROM events WHERE key = 'k'; UPDATE log_meta SET value = 2 WHERE name = 'count';");
    EXPECT_TRUE(store.savedState().has_value());
    // The newest row gone behind the store's back.
    runSql(path(), "DELETE FROM events WHERE id = (SELECT max(id) FROM events)");
    EXPECT_FALSE(store.savedState().has_value());
}

// Nothing is saved while the log holds events the store lacks, or when the
// store is damaged: the next start would show a farm that is not stored.
TEST_F(SavedStateTest, IsRefusedWhileTheLogHoldsWhatIsNotStored)
{
    MemoryStore memory;
    EventLog log(memory, wall, random);
    log.append({EventDraft("a.b", "1")});
    memory.setFailing(true);
    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "2")});
    ::testing::internal::GetCapturedStderr();
    memory.setFailing(false);
    EXPECT_FALSE(log.saveFoldedState("x"));
    log.persist();
    EXPECT_TRUE(log.saveFoldedState("x"));

    MemoryStore damaged;
    {
        EventLog first(damaged, wall, random);
        first.append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    }
    damaged.deleteEventBehindOurBack(0);
    // A loss the store could not count out keeps the state from being saved:
    // the stored count still claims the event that went.
    damaged.setFailing(true);
    ::testing::internal::CaptureStderr();
    {
        EventLog failed(damaged, wall, random);
        damaged.setFailing(false);
        ASSERT_TRUE(failed.storeDamage().has_value());
        EXPECT_FALSE(failed.saveFoldedState("x"));
    }
    // Counted out once reported, it no longer does.
    EventLog restarted(damaged, wall, random);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(restarted.storeDamage().has_value());
    EXPECT_TRUE(restarted.saveFoldedState("x"));
}

// A file made by the version before has no table for the saved state and,
// read-only, cannot take one: it opens as it is, with nothing saved.
TEST_F(SavedStateTest, AnOlderReadOnlyFileHasNoSavedState)
{
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1")});
    }
    runSql(path(), "DROP TABLE saved_state");
    test::ImmutableFile immutable(path());
    if (!immutable.locked())
        GTEST_SKIP() << "this file system cannot make a file immutable";
    SqliteStore store(path());
    EXPECT_FALSE(store.savedState().has_value());
    EventLog log(store, wall, random);
    EXPECT_EQ(log.all().size(), 1u);
    EXPECT_FALSE(log.saveFoldedState("x"));
}

// The saved state only spares the start its read: one that cannot be read,
// here a table in another layout, is no reason to fail.
TEST_F(SavedStateTest, ASavedStateThatCannotBeReadIsPassedOver)
{
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1")});
    }
    runSql(path(), "DROP TABLE saved_state; CREATE TABLE saved_state (id INTEGER PRIMARY KEY, state BLOB);"
                   "INSERT INTO saved_state VALUES (1, x'00');");
    SqliteStore store(path());
    EXPECT_FALSE(store.savedState().has_value());
    EventLog log(store, wall, random);
    EXPECT_EQ(log.all().size(), 1u);
}

// A log read by load() on another thread: the calls of this thread wait for
// the read and for what load() runs after it.
TEST_F(SavedStateTest, CallsWaitForALoadOnAnotherThread)
{
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    }
    SqliteStore store(path());
    EventLog log(store, wall, random, EventLog::LoadLater{});
    EXPECT_FALSE(log.loaded());
    EXPECT_FALSE(log.deviceId().empty());

    std::mutex mutex;
    std::condition_variable changed;
    bool inThen = false;
    bool go = false;
    std::thread loader([&] {
        log.load([&] {
            {
                std::unique_lock lock(mutex);
                inThen = true;
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
            }
            // The loading thread's own calls go ahead.
            log.append({EventDraft("a.b", "3")});
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inThen; });
        EXPECT_FALSE(log.loaded());
        go = true;
        changed.notify_all();
    }
    EXPECT_EQ(log.all().size(), 3u);
    EXPECT_TRUE(log.loaded());
    loader.join();
    EXPECT_THROW(log.load(), std::logic_error);
}

// A store that opened but whose events cannot be read.
class UnreadableStore final : public LogStore
{
public:
    std::optional<std::string> get(std::string_view key) override { return m_memory.get(key); }
    bool set(std::string_view key, std::string_view value) override { return m_memory.set(key, value); }
    std::string lastError() const override { return m_memory.lastError(); }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor&, const MetaVisitor&) override
    {
        throw std::runtime_error("cannot read the store: disk I/O error");
    }
    bool writeEvents(const EventWrite& write) override
    {
        ++writes;
        return m_memory.writeEvents(write);
    }
    bool setAside(const std::vector<std::int64_t>& rowIds) override { return m_memory.setAside(rowIds); }
    bool recordCount(std::int64_t rows) override
    {
        ++writes;
        return m_memory.recordCount(rows);
    }
    bool saveState(std::string_view bytes, std::int64_t count) override
    {
        return m_memory.saveState(bytes, count);
    }
    std::optional<SavedState> savedState() override { return m_memory.savedState(); }

    int writes = 0;

private:
    MemoryStore m_memory;
};

// A read that fails leaves a log that writes nothing, so nothing is written
// over the events it could not read; it says why.
TEST_F(SavedStateTest, AFailedLoadWritesNothing)
{
    UnreadableStore store;
    EventLog log(store, wall, random, EventLog::LoadLater{});
    EXPECT_THROW(log.load(), std::runtime_error);
    EXPECT_TRUE(log.loaded());
    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "1")});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.writes, 0);
    ASSERT_TRUE(log.persistError().has_value());
    EXPECT_NE(log.persistError()->find("disk I/O error"), std::string::npos) << *log.persistError();
    EXPECT_FALSE(log.saveFoldedState("x"));
}

// The digest tells logs apart by their events and nothing else: the same
// events taken in another order give the same digest, however often it was
// taken meanwhile.
TEST_F(SavedStateTest, TheDigestFollowsTheEvents)
{
    const auto digestOf = [&](const std::vector<Event>& events) {
        MemoryStore memory;
        EventLog log(memory, wall, random);
        log.ingest(events);
        return log.textDigest();
    };
    const Event a = test::eventOf("dev-a", 1, "0ms48aaaa-0000-dev-a");
    const Event b = test::eventOf("dev-b", 1, "0ms48bbbb-0000-dev-b");
    const Event c = test::eventOf("dev-b", 2, "0ms48cccc-0000-dev-b");
    const Event otherC = test::eventOf("dev-b", 2, "0ms48cccc-0000-dev-b", "x.z");
    const std::uint64_t digest = digestOf({a, b, c});
    EXPECT_EQ(digestOf({c, a, b}), digest);
    EXPECT_NE(digestOf({a, b}), digest);
    EXPECT_NE(digestOf({a, b, otherC}), digest);
    EXPECT_NE(digestOf({}), digestOf({a}));

    // Taken again as one log changes, it is the digest of the log as it then
    // stands: after events at the end, one before the newest, and a reset.
    MemoryStore memory;
    EventLog growing(memory, wall, random);
    growing.ingest({a});
    EXPECT_EQ(growing.textDigest(), digestOf({a}));
    growing.ingest({c});
    EXPECT_EQ(growing.textDigest(), digestOf({a, c}));
    growing.ingest({b});
    EXPECT_EQ(growing.textDigest(), digest);
    growing.reset();
    growing.ingest({a});
    EXPECT_EQ(growing.textDigest(), digestOf({a}));
}

} // namespace
} // namespace ht
