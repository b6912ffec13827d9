/*
 * These tests drive an event log over an in-memory store, with a fixed wall clock and scripted
 * random numbers, so ids, numbers and stamps can be compared as exact text. Events enter by
 * append, which numbers and stamps them for this device, or by ingest, which takes them as they
 * come from elsewhere. The checks then compare four views of the result: the sorted list in
 * memory, the head number per device, the stored rows and the calls to listeners. A restart is
 * played by opening another log on the same store.
 */
#include "log/event_log.h"
#include "log/memory_store.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace ht {
namespace {

using test::eventFrom;
using test::eventOf;
using test::identities;

constexpr std::int64_t july2026 = 1785218400000; // 2026-07-28T06:00:00.000Z

// The store, clock and random source belong to the fixture and the logs only to a test's body, so
// a log can be dropped and reopened without losing what was stored.
class EventLogTest : public ::testing::Test
{
protected:
    std::unique_ptr<EventLog> open() { return std::make_unique<EventLog>(store, wall, random); }
    // The stored events as one JSON array, in the order they were written.
    std::string stored() const { return joined(store); }
    static std::string joined(const MemoryStore& memory)
    {
        // The opening bracket counts as one character, so a length above 1 means a row is already
        // there and a comma is due.
        std::string text = "[";
        for (const std::string& row : memory.eventTexts())
            text += (text.size() > 1 ? "," : "") + row;
        return text + "]";
    }

    MemoryStore store;
    // Time stands still unless a test moves it, so events appended in a row share their
    // milliseconds and differ only in the stamp's counter.
    FixedClock wall{july2026};
    // Six numbers give the six characters of the first id, each as a base-36 digit: 0.1 * 36 = 3.6
    // gives 3, 0.3 * 36 = 10.8 gives a, 0.5 * 36 = 18 gives i. Changing them changes every
    // dev-037aei below.
    test::ScriptedRandom random{{0.0, 0.1, 0.2, 0.3, 0.4, 0.5}};
};

TEST_F(EventLogTest, FirstStartMakesAndKeepsTheDeviceId)
{
    auto log = open();
    EXPECT_EQ(log->deviceId(), "dev-037aei");
    EXPECT_EQ(store.entries().at(std::string(deviceKey)), "dev-037aei");
    EXPECT_TRUE(log->all().empty());
    EXPECT_EQ(store.entries().count(std::string(eventsKey)), 0u);

    // Replaces the stored id behind the first log's back; the log opened next must take it over
    // instead of making one.
    store.set(deviceKey, "dev-kept00");
    EXPECT_EQ(open()->deviceId(), "dev-kept00");
}

TEST_F(EventLogTest, AppendNumbersStampsWritesOnceAndNotifiesOnce)
{
    auto log = open();
    int notified = 0;
    log->subscribe([&] { ++notified; });
    // Counted from here because the start has already written the device id.
    const int writesBefore = store.writes();

    EventDraft withVersion("worker.renamed", "wrk-1", Json{{"name", "Ana"}});
    withVersion.v = 2;
    const std::vector<Event> created = log->append(
        {EventDraft("worker.added", "wrk-1", Json{{"name", "Ann"}, {"dayHours", 7.5}}), withVersion});

    ASSERT_EQ(created.size(), 2u);
    // Compared as whole text, because the order of members and the form of numbers are part of
    // what is stored and exported.
    EXPECT_EQ(created[0].text(),
              R"({"device_id":"dev-037aei","seq":1,"hlc":"0ms48xxc0-0000-dev-037aei",)"
              R"("type":"worker.added","v":1,"entity_id":"wrk-1","payload":{"name":"Ann","dayHours":7.5}})");
    // Same millisecond as the first event, so the counter goes from 0000 to 0001 and keeps the two
    // stamps distinct and in order.
    EXPECT_EQ(created[1].text(),
              R"({"device_id":"dev-037aei","seq":2,"hlc":"0ms48xxc0-0001-dev-037aei",)"
              R"("type":"worker.renamed","v":2,"entity_id":"wrk-1","payload":{"name":"Ana"}})");
    EXPECT_EQ(store.writes() - writesBefore, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(stored(), "[" + std::string(created[0].text()) + "," + std::string(created[1].text()) + "]");
    EXPECT_EQ(writeJson(log->headsMap()), R"({"dev-037aei":2})");

    // No drafts: still sorted, written and announced.
    EXPECT_TRUE(log->append({}).empty());
    EXPECT_EQ(store.writes() - writesBefore, 2);
    EXPECT_EQ(notified, 2);

    // A draft without a type could not be read back; it is refused before anything changes.
    EXPECT_THROW(log->append({EventDraft("a.b", "x"), EventDraft("", "x")}), std::invalid_argument);
    EXPECT_EQ(log->all().size(), 2u);
    // The refused batch began with a valid draft. Getting 3 here, not 4, shows that the batch was
    // checked as a whole before any number was given out.
    EXPECT_EQ(log->append({EventDraft("a.b", "x")}).front().seq(), 3);
}

TEST_F(EventLogTest, RestartGivesTheSameOrderHeadsAndAClockPastTheNewestStamp)
{
    auto log = open();
    log->append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    // Another device, ahead of our wall clock (by less than the most a stamp may be).
    const std::int64_t ahead = july2026 + maxAheadMillis - 1000;
    // Handed over in descending order, number 5 before 4, so the list must be sorted by stamp
    // while the head stays at the highest number.
    log->ingest({eventOf("dev-other1", 5, formatStamp(ahead, 3, "dev-other1")),
                 eventOf("dev-other1", 4, "0ms48xxc0-0000-dev-other1")});
    const std::vector<std::string> before = identities(log->all());
    const std::string heads = writeJson(log->headsMap());
    // Compared at the end without its closing bracket, since by then another event follows in the
    // array.
    const std::string text = stored();
    log.reset();

    // The wall now lies behind every stamp this device gave. A clock started from the wall alone
    // would stamp new events below old ones.
    wall.setMillis(july2026 - 1000);
    auto restarted = open();
    EXPECT_EQ(identities(restarted->all()), before);
    EXPECT_EQ(writeJson(restarted->headsMap()), heads);
    // Taken from the newest stored stamp, though another device made it; the next own stamp
    // therefore keeps these milliseconds and moves the counter from 3 to 4.
    EXPECT_EQ(restarted->clock().millis(), ahead);
    EXPECT_EQ(restarted->clock().counter(), 3);

    const Event next = restarted->append({EventDraft("a.b", "3")}).front();
    EXPECT_EQ(next.hlc(), formatStamp(ahead, 4, "dev-037aei"));
    EXPECT_EQ(next.seq(), 3);
    EXPECT_EQ(restarted->all().back().identityKey(), next.identityKey());
    // Events are written back as they were read.
    EXPECT_EQ(stored().substr(0, text.size() - 1), text.substr(0, text.size() - 1));
}

TEST_F(EventLogTest, LoadSortsAndKeepsTheFirstOfStoredDuplicates)
{
    // The two dev-b/1 entries differ in note and stamp. The second has the lowest stamp of all, so
    // sorting before dropping duplicates would keep the wrong one.
    store.set(eventsKey,
              R"([{"device_id":"dev-b","seq":1,"hlc":"0000000002-0000-dev-b","type":"t","note":"first"},)"
              R"({"device_id":"dev-a","seq":1,"hlc":"0000000001-0000-dev-a","type":"t"},)"
              R"({"device_id":"dev-b","seq":1,"hlc":"0000000000-0000-dev-b","type":"t","note":"second"}])");
    auto log = open();
    ASSERT_EQ(identities(log->all()), (std::vector<std::string>{"dev-a/1", "dev-b/1"}));
    EXPECT_NE(log->all()[1].text().find("first"), std::string::npos);
    // The heads list devices in the order the stored array first names them, not in the order of
    // the sorted log.
    EXPECT_EQ(writeJson(log->headsMap()), R"({"dev-b":1,"dev-a":1})");
}

TEST_F(EventLogTest, UnreadableStoredLogStartsEmptyAndIsSavedAside)
{
    const std::string good = R"({"device_id":"dev-a","seq":1,"hlc":"h1","type":"t"})";
    // Most cases put the readable event beside one broken element: in the single-array layout one
    // bad element makes the whole array unreadable, so the good event must not show up either. The
    // last is well-formed nesting that holds no event.
    const std::string cases[] = {
        "this is not JSON",
        R"({"events":[]})",
        "[" + good + "," + R"({"device_id":"dev-a","seq":2,"hlc":"h2","type":"t"},)" +
            R"({"device_id":"dev-a","seq":3,"type":"t"}])",
        "[" + good + ",5]",
        "[" + good + R"(,{"device_id":"dev-a","seq":2,"hlc":7,"type":"t"}])",
        "[" + good + R"(,{"device_id":"","seq":2,"hlc":"h2","type":"t"}])",
        "[" + good + R"(,{"device_id":"dev-a","seq":"2","hlc":"h2","type":"t"}])",
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const std::string& text : cases) {
        // A new store for each case, because the fixed clock gives every backup the same key.
        MemoryStore fresh;
        fresh.set(eventsKey, text);
        ::testing::internal::CaptureStderr();
        EventLog log(fresh, wall, random);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "event log unreadable; starting empty\n") << text;
        EXPECT_TRUE(log.all().empty()) << text;
        EXPECT_EQ(writeJson(log.headsMap()), "{}") << text;
        ASSERT_TRUE(log.unreadableBackupKey().has_value()) << text;
        EXPECT_EQ(*log.unreadableBackupKey(), "harrowtally.events.v1.unreadable-2026-07-28T06:00:00.000Z");
        EXPECT_EQ(fresh.entries().at(*log.unreadableBackupKey()), text);

        // The seed that follows replaces the entry; the copy stays.
        log.append({EventDraft("a.b", "x")});
        // Numbering starts at 1, since nothing of the unreadable text, not even its good event,
        // counted towards the heads.
        EXPECT_EQ(identities(log.all()), std::vector<std::string>{log.deviceId() + "/1"});
        EXPECT_EQ(fresh.entries().at(*log.unreadableBackupKey()), text);
        // New events are stored as rows, so the old single entry is gone once its copy is safe
        // under the backup key.
        EXPECT_EQ(fresh.entries().count(std::string(eventsKey)), 0u);
        EXPECT_EQ(fresh.eventTexts().size(), 1u);
    }

    // Missing or empty is the normal first start: nothing to report or save.
    store.set(eventsKey, "");
    ::testing::internal::CaptureStderr();
    auto log = open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(log->unreadableBackupKey().has_value());
}

TEST_F(EventLogTest, IngestDropsDuplicatesWithinTheListAndAgainstTheLog)
{
    auto log = open();
    int notified = 0;
    log->subscribe([&] { ++notified; });
    // The second element repeats dev-b/1 with payload ahead of entity_id. Identity and content
    // decide, not the text, so it is dropped as a duplicate and not treated as a clash.
    const std::vector<Event> batch = {
        eventOf("dev-b", 1, "0000000003-0000-dev-b"),
        eventFrom(R"({"device_id":"dev-b","seq":1,"hlc":"0000000003-0000-dev-b","type":"x.y","v":1,)"
                  R"("payload":{},"entity_id":"e"})"),
        eventOf("dev-b", 2, "0000000002-0000-dev-b"),
        eventOf("dev-c", 7, "0000000002-0000-dev-c"),
    };
    EXPECT_EQ(log->ingest(batch), 3u);
    // Stamps decide, not numbers: dev-b/1 has the latest stamp and comes last. The two stamps with
    // equal time and counter are ordered by the device id at their end.
    EXPECT_EQ(identities(log->all()), (std::vector<std::string>{"dev-b/2", "dev-c/7", "dev-b/1"}));
    EXPECT_EQ(log->all().back().type(), "x.y");
    EXPECT_EQ(writeJson(log->headsMap()), R"({"dev-b":2,"dev-c":7})");
    EXPECT_EQ(notified, 1);

    const int writes = store.writes();
    // Nothing is new, yet the call still writes once and notifies once, as an append without
    // drafts does.
    EXPECT_EQ(log->ingest(batch), 0u);
    EXPECT_EQ(store.writes(), writes + 1);
    EXPECT_EQ(notified, 2);

    // Without persist: neither written nor announced.
    EXPECT_EQ(log->ingest({eventOf("dev-d", 1, "0000000009-0000-dev-d")}, IngestOptions{.persist = false}),
              1u);
    EXPECT_EQ(store.writes(), writes + 1);
    EXPECT_EQ(notified, 2);
}

TEST_F(EventLogTest, OwnEventsFromElsewhereMoveTheNumberingOn)
{
    // Numbers of this device beyond its head that it never gave out: another
    // program writes under its id, so it goes on under a new one.
    auto log = open();
    log->append({EventDraft("a.b", "1")});
    // The head is 1 after the append above, so a 9 under this id is a number the log never issued.
    log->ingest({eventOf(log->deviceId(), 9, "0000000001-0000-" + log->deviceId())});
    const Event next = log->append({EventDraft("a.b", "2")}).front();
    EXPECT_EQ(next.identityKey(), log->deviceId() + "/1");
    EXPECT_NE(log->deviceId(), "dev-037aei");
    // The former id stays in the heads with 9, while the new id counts from 1.
    EXPECT_EQ(writeJson(log->headsMap()), R"({"dev-037aei":9,")" + log->deviceId() + R"(":1})");

    // Its own numbers below the head (a restore after a reset) are no sign of that.
    log->reset();
    const std::string id = log->deviceId();
    // The reset kept this id's head at 1, so the returning number 1 is not above it and the id
    // stays.
    log->ingest({next});
    EXPECT_EQ(log->deviceId(), id);
}

// A number with a fraction under this id, stored by an older version that
// took such lines in, leaves the numbering whole: the next number is the
// next whole one, above it.
TEST_F(EventLogTest, AStoredFractionalOwnNumberLeavesTheNumberingWhole)
{
    // This log lives only for the statement; it is opened to make and store the id that the odd
    // event needs.
    const std::string id = open()->deviceId();
    const Event odd = *eventFromJson(Json{{"device_id", id},
                                          {"seq", 100.5},
                                          {"hlc", "000000001-0000-" + id},
                                          {"type", "t"},
                                          {"entity_id", "e"},
                                          {"payload", Json::object()}});
    // Written straight to the store, past the log, so that the fraction is met when the log is
    // loaded.
    EventWrite write;
    const std::string key = odd.identityKey();
    const std::string text = odd.text();
    write.events.push_back(StoredEvent{key, odd.deviceId(), odd.seq(), odd.hlc(), text});
    write.heads = R"({")" + id + R"(":100.5})";
    ASSERT_TRUE(store.writeEvents(write));

    auto log = open();
    ASSERT_TRUE(log->holds(id, 100.5));
    const Event next = log->append({EventDraft("a.b", "1")}).front();
    // The next whole number above 100.5 is 101; merely adding one would give 101.5 and carry the
    // fraction on.
    EXPECT_EQ(next.identityKey(), id + "/101");
}

TEST_F(EventLogTest, TiesKeepTheirOrderAndEveryBatchEndsSorted)
{
    auto log = open();
    log->ingest({eventOf("dev-a", 1, "s"), eventOf("dev-a", 2, "s")});
    // Number 0 has the lower stamp r and must move to the front, while 3 and 4 tie with the events
    // already held and go behind them.
    log->ingest({eventOf("dev-a", 3, "s"), eventOf("dev-a", 0, "r"), eventOf("dev-a", 4, "s")});
    EXPECT_EQ(identities(log->all()),
              (std::vector<std::string>{"dev-a/0", "dev-a/1", "dev-a/2", "dev-a/3", "dev-a/4"}));

    // Random batches against a stable sort of everything taken in so far.
    std::mt19937 engine(7);
    std::vector<Event> expected = log->all();
    // Numbers rise from 101 and never repeat, so no event is dropped as a duplicate and the
    // expected list can simply grow.
    int seq = 100;
    for (int round = 0; round < 40; ++round) {
        std::vector<Event> batch;
        // Sizes run from 0 to 5, so empty batches are covered too.
        const int size = static_cast<int>(engine() % 6);
        for (int i = 0; i < size; ++i) {
            const std::string device = engine() % 2 ? "dev-a" : "dev-b";
            // Only 50 stamps are possible, and they end in x rather than the device id, so ties
            // come up within and across devices.
            batch.push_back(eventOf(device, ++seq, "0000000" + std::to_string(engine() % 50) + "-0000-x"));
        }
        expected.insert(expected.end(), batch.begin(), batch.end());
        // Each batch is appended before the stable sort, so on a tie earlier arrivals stay ahead,
        // which is the order the log must match.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Event& a, const Event& b) { return compareEvents(a, b) < 0; });
        log->ingest(batch);
        ASSERT_EQ(identities(log->all()), identities(expected)) << "round " << round;
    }
}

TEST_F(EventLogTest, FailedWriteKeepsTheLogReportsAndIsRetried)
{
    auto log = open();
    log->append({EventDraft("a.b", "1")});
    const std::string before = stored();
    int notified = 0;
    log->subscribe([&] { ++notified; });

    store.setFailing(true);
    ::testing::internal::CaptureStderr();
    log->append({EventDraft("a.b", "2")});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "harrowtally: cannot save the event log: the store refuses writes\n");
    EXPECT_EQ(log->persistError(), std::optional<std::string>("the store refuses writes"));
    EXPECT_EQ(log->all().size(), 2u);
    EXPECT_EQ(stored(), before);
    // Listeners are told although the write failed, because the event is already in the log they
    // read.
    EXPECT_EQ(notified, 1);

    store.setFailing(false);
    log->append({EventDraft("a.b", "3")});
    EXPECT_FALSE(log->persistError().has_value());
    const std::optional<Json> written = parseJson(stored());
    ASSERT_TRUE(written.has_value());
    // The append after the failure also wrote the event that was held back: numbers 1, 2 and 3 are
    // all stored.
    EXPECT_EQ(written->size(), 3u);
}

TEST_F(EventLogTest, ResetEmptiesTheLogButNeverReusesAnIdentity)
{
    auto log = open();
    log->append({EventDraft("a.b", "1"), EventDraft("a.b", "2")});
    log->ingest({eventOf("dev-other1", 4, "0000000001-0000-dev-other1")});
    const std::int64_t millis = log->clock().millis();
    const std::int64_t counter = log->clock().counter();
    // The last event is this device's second one, as the other device's stamp is far lower.
    const std::string lastStamp(log->all().back().hlc());
    int notified = 0;
    log->subscribe([&] { ++notified; });

    log->reset();
    EXPECT_TRUE(log->all().empty());
    EXPECT_EQ(stored(), "[]");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(log->clock().millis(), millis);
    EXPECT_EQ(log->clock().counter(), counter);
    // Only this device's head survives the reset. The other device's is dropped, so its events can
    // be taken in again.
    EXPECT_EQ(writeJson(log->headsMap()), R"({"dev-037aei":2})");

    const Event next = log->append({EventDraft("a.b", "3")}).front();
    EXPECT_EQ(next.identityKey(), "dev-037aei/3");
    // The wall has not moved, so this holds only because the reset left the clock's counter alone.
    EXPECT_GT(next.hlc(), lastStamp);
    EXPECT_EQ(log->deviceId(), "dev-037aei");
}

TEST_F(EventLogTest, ListenersInOrderAndUnsubscribedOnesAreNotCalled)
{
    auto log = open();
    std::string calls;
    // Declared before the first listener, which captures both by reference; they are assigned by
    // the time notify runs it.
    EventLog::Unsubscribe removeB;
    EventLog::Unsubscribe removeA = log->subscribe([&] {
        calls += 'a';
        // The listener goes on running after removing itself, so notify must keep the callable
        // alive until it returns.
        removeA(); // itself, while being called
        removeB(); // a later one
        log->subscribe([&] { calls += 'n'; });
    });
    removeB = log->subscribe([&] { calls += 'b'; });
    log->subscribe([&] { calls += 'c'; });
    auto removeD = log->subscribe([&] { calls += 'd'; });
    removeD();

    log->notify();
    // b was removed before its turn, d before the call, and n was added during it, so none of them
    // runs in this round.
    EXPECT_EQ(calls, "ac");
    log->notify();
    // The second round adds only cn: a removed itself in the first, and n now comes after the
    // older c.
    EXPECT_EQ(calls, "accn");
}

} // namespace
} // namespace ht
