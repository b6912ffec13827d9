// Events of other devices stamped too far ahead: held outside the log, kept, released when due.
#include "log/event_log.h"
#include "log/held_events.h"
#include "log/memory_store.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ht {
namespace {

using test::eventOf;
using test::identities;

constexpr std::int64_t july2026 = 1785218400000; // 2026-07-28T06:00:00.000Z
constexpr std::int64_t day = 24 * 60 * 60 * 1000;

class HeldEventsTest : public ::testing::Test
{
protected:
    std::unique_ptr<EventLog> open() { return std::make_unique<EventLog>(store, wall, random); }
    static Event stampedAt(const std::string& device, int seq, std::int64_t millis)
    {
        return eventOf(device, seq, formatStamp(millis, 0, device));
    }

    MemoryStore store;
    FixedClock wall{july2026};
    test::ScriptedRandom random{{0.0, 0.1, 0.2, 0.3, 0.4, 0.5}};
};

TEST_F(HeldEventsTest, OnlyAnotherDevicesEventsBeyondTheBoundWaitAndTheClockStaysPut)
{
    struct Case
    {
        const char* what;
        bool own;
        std::int64_t ahead;
        bool held;
    };
    const Case cases[] = {
        {"behind", false, -day, false},
        {"at the bound", false, maxAheadMillis, false},
        {"a millisecond past it", false, maxAheadMillis + 1, true},
        {"a day ahead", false, day, true},
        {"this device's own, a day ahead", true, day, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore memory;
        EventLog log(memory, wall, random);
        const std::string device = c.own ? log.deviceId() : "dev-other1";
        const Event event = stampedAt(device, 1, july2026 + c.ahead);
        EXPECT_EQ(log.ingest({event}), c.held ? 0u : 1u);
        EXPECT_EQ(log.holds(device, 1), !c.held);
        EXPECT_EQ(log.held().contains(device, 1), c.held);
        EXPECT_EQ(log.clock().millis(), c.held ? 0 : july2026 + c.ahead);
        // This device's next stamp follows its wall clock, not the held one.
        const std::string next(log.append({EventDraft("a.b", "1")}).front().hlc());
        EXPECT_EQ(stampMillis(next), c.held ? july2026 : std::max(july2026, july2026 + c.ahead));
        EXPECT_EQ(log.headsMap().contains(device) || c.own, !c.held);
    }
}

// A restore is done once: what it holds is kept in the store, in the
// restore's own write, byte for byte, and merged only when it is due, also
// after a restart.
TEST_F(HeldEventsTest, ARestoreHoldsFutureEventsOnceKeepsThemAcrossARestartAndMergesThemWhenDue)
{
    auto log = open();
    // Written with its own spacing and key order: held as it was read, as the log keeps any event.
    const std::string soon =
        R"({"seq":1,"device_id":"dev-other1","hlc":")" + formatStamp(july2026 + day, 0, "dev-other1") +
        R"(","type":"worker.added","entity_id":"w1","payload":{"name":"Ann"},"extra":[1,2]})";
    const Event later = stampedAt("dev-other1", 2, july2026 + 2 * day);
    const Event now = stampedAt("dev-other1", 3, july2026 - 1000);
    const std::string file = soon + "\n" + later.text() + "\n" + later.text() + "\n" + now.text() + "\n";
    const int writesBefore = store.writes();
    const ImportResult first = log->importJsonl(file);
    EXPECT_EQ(first.events, 4u);
    EXPECT_EQ(first.added, 1u);
    EXPECT_EQ(first.held, 2u);
    EXPECT_EQ(store.writes(), writesBefore + 1);
    EXPECT_EQ(identities(log->all()), std::vector<std::string>{"dev-other1/3"});
    const std::string stored = store.entries().at(std::string(heldKey));
    EXPECT_EQ(stored, log->held().all().front().text() + "\n" + later.text() + "\n");
    EXPECT_EQ(log->held().all().front().text(), soon);

    // The same file again holds nothing twice.
    const ImportResult again = log->importJsonl(file);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.held, 0u);
    EXPECT_EQ(log->held().size(), 2u);

    log.reset();
    auto restarted = open();
    EXPECT_EQ(restarted->held().encode(), stored);
    EXPECT_EQ(identities(restarted->all()), std::vector<std::string>{"dev-other1/3"});
    EXPECT_LT(restarted->clock().millis(), july2026);

    // A day on, the first is due; what a merge takes in leaves the held ones in the same write.
    wall.setMillis(july2026 + day - maxAheadMillis);
    std::vector<Event> due;
    restarted->addDueHeld(due);
    ASSERT_EQ(identities(due), std::vector<std::string>{"dev-other1/1"});
    EXPECT_EQ(restarted->ingest(due), 1u);
    EXPECT_EQ(restarted->held().size(), 1u);
    EXPECT_EQ(store.entries().at(std::string(heldKey)), later.text() + "\n");
    EXPECT_EQ(restarted->all().back().text(), due.front().text());

    // A reset empties the farm: the held events of the old one go with it.
    restarted->reset();
    EXPECT_TRUE(restarted->held().empty());
    EXPECT_EQ(store.entries().at(std::string(heldKey)), "");
}

TEST_F(HeldEventsTest, AFailedWriteKeepsTheHeldEventsForTheNextOne)
{
    auto log = open();
    store.setFailing(true);
    EXPECT_EQ(log->importJsonl(stampedAt("dev-other1", 1, july2026 + day).text()).held, 1u);
    EXPECT_TRUE(log->persistError().has_value());
    EXPECT_FALSE(store.entries().contains(std::string(heldKey)));

    store.setFailing(false);
    log->append({EventDraft("a.b", "1")});
    log.reset();
    EXPECT_EQ(open()->held().size(), 1u);
}

} // namespace
} // namespace ht
