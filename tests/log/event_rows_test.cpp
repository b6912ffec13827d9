#include "log/event_log.h"
#include "log/memory_store.h"
#include "log/sqlite_store.h"
#include "log_test_support.h"
#include "support/immutable_file.h"
#include "support/run_sql.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ht {
namespace {

namespace fs = std::filesystem;
using test::identities;
using test::runSql;

constexpr std::int64_t july2026 = 1785218400000; // 2026-07-28T06:00:00.000Z

// The log as the landed version stored it: one JSON array under eventsKey.
std::string landedLog(int count)
{
    std::string text = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            text += ',';
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "0ms48%04x-0000-dev-old000", i);
        text += R"({"device_id":"dev-old000","seq":)" + std::to_string(i) + R"(,"hlc":")" + stamp +
                R"(","type":"alloc.planned","v":1,"entity_id":"alc-)" + std::to_string(i) +
                R"(","payload":{"date":"2026-07-28","workerId":"wrk-1","nodeId":"task-1","thirds":[0,1]}})";
    }
    return text + "]";
}

// The write was refused with the message that says how to mend it.
void expectRefusedAsReadOnly(const EventLog& log)
{
    ASSERT_TRUE(log.persistError().has_value());
    EXPECT_NE(log.persistError()->find("is read-only; make it writable and change anything to save"),
              std::string::npos)
        << *log.persistError();
}

class EventRowsTest : public ::testing::Test
{
protected:
    std::string path() const { return (m_root / "store.db").string(); }

    test::TempFolder m_folder{"ht-rows"};
    const fs::path& m_root = m_folder.path();
    FixedClock wall{july2026};
    test::ScriptedRandom random{{0.5}};
};

TEST_F(EventRowsTest, LandedLogMovesIntoRowsOnceAndReadsBackTheSame)
{
    const std::string landed = landedLog(50);
    std::vector<std::string> before;
    {
        SqliteStore store(path());
        store.set(deviceKey, "dev-old000");
        store.set(eventsKey, landed);
        EventLog log(store, wall, random);
        before = identities(log.all());
        ASSERT_EQ(before.size(), 50u);
        EXPECT_FALSE(log.persistError().has_value());
        EXPECT_FALSE(store.get(eventsKey).has_value());
        EXPECT_EQ(store.readEvents().rows.size(), 50u);
    }
    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_EQ(identities(log.all()), before);
    EXPECT_EQ(log.append({EventDraft("a.b", "x")}).front().seq(), 51);
    // Written back exactly as the landed version wrote them.
    std::string exported = log.exportJsonl();
    EXPECT_NE(exported.find(landed.substr(1, landed.find("}},") + 1)), std::string::npos);
}

// The move from the landed layout is one transaction: a start killed at any
// moment leaves either the old entry or all of the rows, never a part.
TEST_F(EventRowsTest, AStartKilledDuringTheMoveLosesNothing)
{
    const std::string landed = landedLog(8000);
    const auto prepare = [&] {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        SqliteStore store(path());
        store.set(deviceKey, "dev-old000");
        store.set(eventsKey, landed);
    };
    // How long an undisturbed move takes, to spread the kills over it.
    prepare();
    const auto started = std::chrono::steady_clock::now();
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
    }
    const auto full =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    int killedBeforeTheEnd = 0;
    for (int round = 0; round < 6; ++round) {
        prepare();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SqliteStore store(path());
            EventLog log(store, wall, random);
            ::_exit(0);
        }
        std::this_thread::sleep_for(full * round / 5);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        killedBeforeTheEnd += WIFSIGNALED(status) ? 1 : 0;

        SqliteStore store(path());
        EventLog log(store, wall, random);
        ASSERT_EQ(log.all().size(), 8000u) << "round " << round;
        EXPECT_EQ(log.all().back().identityKey(), "dev-old000/8000");
        EXPECT_FALSE(store.get(eventsKey).has_value());
        EXPECT_EQ(store.readEvents().rows.size(), 8000u);
    }
    EXPECT_GT(killedBeforeTheEnd, 0);
}

// The texts of events read from the store share blocks the log owns; a
// copy taken from the log keeps its own, through a reset and after the log
// has gone.
TEST_F(EventRowsTest, ACopyOfAReadEventOutlivesItsLog)
{
    MemoryStore store;
    store.set(deviceKey, "dev-037aei");
    std::vector<std::string> texts;
    {
        EventLog log(store, wall, random);
        for (int i = 0; i < 300; ++i)
            log.append({EventDraft("worker.renamed", "w" + std::to_string(i),
                                   Json{{"name", std::string(200, 'n')}})});
        for (const Event& event : log.all())
            texts.emplace_back(event.text());
    }
    std::vector<Event> kept;
    {
        auto log = std::make_unique<EventLog>(store, wall, random);
        kept = log->all();
        Event moved = kept.back();
        kept.push_back(std::move(moved));
        log->reset();
        log->append({EventDraft("worker.renamed", "w0", Json{{"name", std::string(5000, 'x')}})});
    }
    texts.push_back(texts.back());
    ASSERT_EQ(kept.size(), texts.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].text(), texts[i]);
        EXPECT_EQ(kept[i].payload()["name"], std::string(200, 'n'));
    }
}

TEST_F(EventRowsTest, AnUnreadableRowIsSetAsideAndTheRestIsKept)
{
    MemoryStore store;
    store.set(deviceKey, "dev-037aei");
    {
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2"), EventDraft("a.b", "3")});
    }
    const std::string broken = R"({"device_id":"dev-037aei","seq":2,"hlc":)";
    store.overwriteEventText(1, broken);

    ::testing::internal::CaptureStderr();
    EventLog log(store, wall, random);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("event log unreadable"), std::string::npos) << said;
    EXPECT_NE(said.find("1 stored events cannot be read"), std::string::npos) << said;
    EXPECT_EQ(identities(log.all()), (std::vector<std::string>{"dev-037aei/1", "dev-037aei/3"}));
    EXPECT_EQ(store.asideTexts(), std::vector<std::string>{broken});
    ASSERT_TRUE(log.storeDamage().has_value());
    // Its number is not handed out again.
    EXPECT_EQ(log.append({EventDraft("a.b", "4")}).front().seq(), 4);

    // When no row can be read the log as a whole is unreadable.
    MemoryStore lost;
    lost.set(deviceKey, "dev-037aei");
    {
        EventLog first(lost, wall, random);
        first.append({EventDraft("a.b", "1")});
    }
    lost.overwriteEventText(0, "not JSON");
    ::testing::internal::CaptureStderr();
    EventLog empty(lost, wall, random);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("event log unreadable; starting empty\n"),
              std::string::npos);
    EXPECT_TRUE(empty.all().empty());
    EXPECT_EQ(lost.asideTexts(), std::vector<std::string>{"not JSON"});
}

// Rows an older build took in from a file before lines were held to the
// record's form stay in the log at the start of this one, whether the store
// vouches for them or they are checked strictly: a farm's log loses no event
// at an upgrade. The clock, reading their stamps, keeps to its layout.
TEST_F(EventRowsTest, RowsOutOfTheRecordsFormThatAnOlderBuildStoredAreKept)
{
    const char* olderRows[] = {
        R"({"device_id":"dev-xxxxxx","seq":1,"hlc":"~","type":"t","v":1,"entity_id":"e","payload":{}})",
        R"({"device_id":"dev-xxxxxx","seq":2.5,"hlc":"0ms48xxc0-0000-dev-xxxxxx","type":"t","v":1,"entity_id":"e","payload":{}})",
        R"({"device_id":"d","seq":1,"hlc":"h","type":"t","v":1,"entity_id":"e","payload":{}})",
        R"({"device_id":"dev-yyyyyy","seq":1,"hlc":"0ms48xxc0-12345-dev-yyyyyy","type":"t","v":1,"entity_id":"e","payload":{}})",
        R"({"device_id":"dev-zzzzzz","seq":1,"hlc":"1000000000-0000-dev-zzzzzz","type":"t","entity_id":7})",
    };
    for (const bool vouched : {true, false}) {
        MemoryStore store;
        store.set(deviceKey, "dev-037aei");
        // Written as the older build wrote what it took in.
        std::vector<Event> events;
        for (const char* text : olderRows)
            events.push_back(test::eventFrom(text));
        std::vector<std::string> keys;
        std::vector<std::string> texts;
        keys.reserve(events.size());
        texts.reserve(events.size());
        EventWrite write;
        write.heads = "{}";
        for (const Event& event : events) {
            keys.push_back(event.identityKey());
            texts.push_back(event.text());
            write.events.push_back({keys.back(), event.deviceId(), event.seq(), event.hlc(), texts.back()});
        }
        ASSERT_TRUE(store.writeEvents(write));
        if (!vouched)
            for (std::size_t i = 0; i < std::size(olderRows); ++i)
                store.overwriteEventText(i, store.eventTexts()[i]);

        EventLog log(store, wall, random);
        EXPECT_FALSE(log.storeDamage().has_value()) << *log.storeDamage();
        EXPECT_TRUE(store.asideTexts().empty());
        std::vector<std::string> read;
        for (const Event& event : log.all())
            read.emplace_back(event.text());
        std::sort(read.begin(), read.end());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(read, texts);
        // The counter beyond four digits is taken as the full one; the stamp
        // beyond nine digits is not taken.
        EXPECT_EQ(log.append({EventDraft("a.b", "e")}).front().hlc(), "0ms48xxc1-0000-dev-037aei");
    }
}

TEST_F(EventRowsTest, ADeletedRowIsReportedOnceWithWhatToDoAndItsNumberNotReused)
{
    {
        SqliteStore store(path());
        store.set(deviceKey, "dev-037aei");
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2"), EventDraft("a.b", "3"),
                    EventDraft("a.b", "4"), EventDraft("a.b", "5")});
    }
    runSql(path(), "DELETE FROM events WHERE key IN ('dev-037aei/2', 'dev-037aei/3', 'dev-037aei/5')");

    {
        SqliteStore store(path());
        ::testing::internal::CaptureStderr();
        EventLog log(store, wall, random);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The heads tell which numbers of which device are gone: the last one too.
        const std::string told =
            "3 stored events are missing (numbers 2\u20133, 5 of device dev-037aei); "
            "restore an exported file or sync from another device, which brings them back";
        EXPECT_NE(said.find(told), std::string::npos) << said;
        ASSERT_TRUE(log.storeDamage().has_value());
        EXPECT_EQ(*log.storeDamage(), told);
        EXPECT_EQ(log.all().size(), 2u);
        // The lost events' identities stay taken: the export made before still merges in full.
        EXPECT_EQ(log.append({EventDraft("a.b", "6")}).front().seq(), 6);
        // Told once, the loss no longer keeps the state from being saved.
        EXPECT_TRUE(log.saveFoldedState("state")) << store.lastError();
    }

    // Not told again at the next start, which finds its saved state.
    SqliteStore again(path());
    EXPECT_TRUE(again.savedState().has_value());
    ::testing::internal::CaptureStderr();
    EventLog reopened(again, wall, random);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(reopened.storeDamage().has_value());
    EXPECT_EQ(reopened.all().size(), 3u);
    EXPECT_EQ(reopened.append({EventDraft("a.b", "7")}).front().seq(), 7);
}

// A device whose stored numbers start after a reset is not said to miss the
// numbers before it; only the one whose row went is named.
TEST_F(EventRowsTest, AMissingEventIsNamedByItsDeviceAlone)
{
    {
        SqliteStore store(path());
        store.set(deviceKey, "dev-037aei");
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
        log.reset();
        log.append({EventDraft("a.b", "3"), EventDraft("a.b", "4")});
        const std::string other =
            R"({"device_id":"dev-other1","seq":1,"hlc":"0mbcw9hc0-0000-dev-other1","type":"a.b"})"
            "\n"
            R"({"device_id":"dev-other1","seq":2,"hlc":"0mbcw9hc1-0000-dev-other1","type":"a.b"})";
        ASSERT_EQ(log.importJsonl(other).added, 2u);
        ASSERT_EQ(log.all().size(), 4u);
    }
    runSql(path(), "DELETE FROM events WHERE key = 'dev-other1/2'");
    SqliteStore store(path());
    ::testing::internal::CaptureStderr();
    EventLog log(store, wall, random);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(log.storeDamage().has_value());
    EXPECT_EQ(*log.storeDamage(), "1 stored event is missing (number 2 of device dev-other1); restore an "
                                  "exported file or sync from another device, which brings them back");
}

// Append three, reset, quit before anything else is written, start again:
// the device's next events must not take the numbers 1 to 3 again.
TEST_F(EventRowsTest, ResetKeepsThisDevicesNumbersAcrossARestart)
{
    std::string exported;
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1"), EventDraft("a.b", "2"), EventDraft("a.b", "3")});
        exported = log.exportJsonl();
        log.reset();
    }
    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(log.append({EventDraft("a.b", "4")}).front().seq(), 4);
    EXPECT_EQ(log.importJsonl(exported).added, 3u);
    EXPECT_EQ(log.all().size(), 4u);
}

// A landed log that cannot be read, on a full disk: its text is never
// replaced before its copy has been written, and nothing is saved until then.
TEST_F(EventRowsTest, UnreadableLandedLogIsNeverLostWhileItsBackupCannotBeWritten)
{
    MemoryStore store;
    store.set(deviceKey, "dev-037aei");
    store.set(eventsKey, "[{\"truncated");
    store.setFailing(true);
    ::testing::internal::CaptureStderr();
    EventLog log(store, wall, random);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("event log unreadable; starting empty\n"),
              std::string::npos);
    EXPECT_TRUE(log.persistError().has_value());
    EXPECT_FALSE(log.unreadableBackupKey().has_value());

    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "1")});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.entries().at(std::string(eventsKey)), "[{\"truncated");
    EXPECT_TRUE(store.eventTexts().empty());

    // Space freed: the next change writes the copy, the events, and only then drops the old entry.
    store.setFailing(false);
    log.append({EventDraft("a.b", "2")});
    EXPECT_FALSE(log.persistError().has_value());
    ASSERT_TRUE(log.unreadableBackupKey().has_value());
    EXPECT_EQ(store.entries().at(*log.unreadableBackupKey()), "[{\"truncated");
    EXPECT_EQ(store.entries().count(std::string(eventsKey)), 0u);
    EXPECT_EQ(store.eventTexts().size(), 2u);
}

// An import whose write fails (a full disk) keeps its events in memory and
// writes them, with what came after, once space is freed.
TEST_F(EventRowsTest, AnImportThatCannotBeWrittenIsWrittenWithTheNextChange)
{
    MemoryStore store;
    EventLog log(store, wall, random);
    std::string file;
    for (int i = 1; i <= 3; ++i)
        file += R"({"device_id":"dev-bbbbbb","seq":)" + std::to_string(i) + R"(,"hlc":"0ms48xxc0-000)" +
                std::to_string(i) + R"(-dev-bbbbbb","type":"t","payload":{ "n" : 1.50 }})" + "\n";
    store.setFailing(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(log.importJsonl(file).added, 3u);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.persistError().has_value());
    EXPECT_EQ(log.all().size(), 3u);
    EXPECT_TRUE(store.eventTexts().empty());

    store.setFailing(false);
    log.append({EventDraft("a.b", "1")});
    EXPECT_FALSE(log.persistError().has_value());
    ASSERT_EQ(store.eventTexts().size(), 4u);
    // Kept in the written form, as a peer reading the next export expects.
    EXPECT_EQ(
        store.eventTexts()[0],
        R"({"device_id":"dev-bbbbbb","seq":1,"hlc":"0ms48xxc0-0001-dev-bbbbbb","type":"t","payload":{"n":1.5}})");

    EventLog again(store, wall, random);
    EXPECT_EQ(test::identities(again.all()), test::identities(log.all()));
}

// A store file that cannot be written (here made immutable, which holds even
// for root): the log still reads, every write says what to do, and the first
// change after the file became writable again saves everything.
TEST_F(EventRowsTest, AReadOnlyFileSavesOnceItIsWritableAgain)
{
    {
        SqliteStore store(path());
        EventLog log(store, wall, random);
        log.append({EventDraft("a.b", "1")});
    }
    test::ImmutableFile immutable(path());
    if (!immutable.locked())
        GTEST_SKIP() << "this file system cannot make a file immutable";

    SqliteStore store(path());
    EventLog log(store, wall, random);
    EXPECT_EQ(log.all().size(), 1u);
    ::testing::internal::CaptureStderr();
    log.append({EventDraft("a.b", "2")});
    ::testing::internal::GetCapturedStderr();
    expectRefusedAsReadOnly(log);

    ASSERT_TRUE(immutable.unlock());
    log.append({EventDraft("a.b", "3")});
    EXPECT_FALSE(log.persistError().has_value());

    SqliteStore reopened(path());
    EventLog again(reopened, wall, random);
    EXPECT_EQ(test::identities(again.all()), test::identities(log.all()));
}

// The same for a file still in the landed layout, which cannot take the
// tables its events move into: the log reads from the old entry, and the move
// is made by the first change after the file became writable.
TEST_F(EventRowsTest, AReadOnlyFileInTheLandedLayoutMovesOnceItIsWritable)
{
    const std::string landed = landedLog(20);
    {
        SqliteStore store(path());
        store.set(deviceKey, "dev-old000");
        store.set(eventsKey, landed);
    }
    runSql(path(), "DROP TABLE events; DROP TABLE events_aside; DROP TABLE log_meta;");
    test::ImmutableFile immutable(path());
    if (!immutable.locked())
        GTEST_SKIP() << "this file system cannot make a file immutable";

    SqliteStore store(path());
    ::testing::internal::CaptureStderr();
    EventLog log(store, wall, random);
    log.append({EventDraft("a.b", "while read-only")});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.deviceId(), "dev-old000");
    ASSERT_EQ(log.all().size(), 21u);
    expectRefusedAsReadOnly(log);

    ASSERT_TRUE(immutable.unlock());
    log.append({EventDraft("a.b", "once writable")});
    EXPECT_FALSE(log.persistError().has_value());

    SqliteStore reopened(path());
    EXPECT_FALSE(reopened.get(eventsKey).has_value());
    EventLog again(reopened, wall, random);
    EXPECT_EQ(identities(again.all()), identities(log.all()));
    EXPECT_EQ(again.all().size(), 22u);
}

// A second writer on the same store (which the lock beside the database
// keeps out) must fail its write rather than overwrite from its own picture.
TEST_F(EventRowsTest, AStalePictureCannotOverwriteAnotherWritersEvents)
{
    SqliteStore firstStore(path());
    EventLog first(firstStore, wall, random);
    SqliteStore secondStore(path());
    EventLog second(secondStore, wall, random);
    ASSERT_EQ(first.deviceId(), second.deviceId());

    first.append({EventDraft("a.b", "mine")});
    ::testing::internal::CaptureStderr();
    second.append({EventDraft("a.b", "theirs")});
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(second.persistError().has_value());

    SqliteStore store(path());
    EventLog restarted(store, wall, random);
    ASSERT_EQ(restarted.all().size(), 1u);
    EXPECT_EQ(restarted.all().front().entityId(), "mine");
}

} // namespace
} // namespace ht
