// One writer per device id: the id's check at the start, its renewal, and events that clash on an identity.
#include "log/device_identity.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "log_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ht {
namespace {

using test::eventOf;
using test::identities;

constexpr std::int64_t july2026 = 1785218400000;
constexpr double lastNumber = 9007199254740991.0; // 2^53 - 1

const DevicePlace office{"machine-office", "/home/ana/.local/share/harrowtally"};

class DeviceIdentity : public ::testing::Test
{
protected:
    std::unique_ptr<EventLog> open(std::optional<DevicePlace> place = office, bool withLedger = true)
    {
        return std::make_unique<EventLog>(
            store, wall, random, IdentityGuard{place, withLedger ? ledger.path() : std::filesystem::path()});
    }
    // A change of this device, as a view would make it.
    static void change(EventLog& log, const std::string& entity)
    {
        log.append({EventDraft("task.state", entity, Json{{"state", "done"}})});
    }

    test::TempFolder ledger{"ht-ledger"};
    MemoryStore store;
    FixedClock wall{july2026};
    test::ScriptedRandom random{{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9}};
};

TEST_F(DeviceIdentity, AStartKeepsTheIdOnlyWhereItWasMadeAndWithEveryNumberItIssued)
{
    struct Case
    {
        const char* what;
        std::optional<DevicePlace> place; // where the second start runs
        double ledgerAhead = 0;           // numbers issued that the store lacks
        bool renewed = false;
        std::optional<RenewalReason> reason;
    };
    const Case cases[] = {
        {"same machine and folder", office, 0, false, std::nullopt},
        {"another machine", DevicePlace{"machine-laptop", office.folder}, 0, true, RenewalReason::Copied},
        {"another folder", DevicePlace{office.machine, "/media/backup/harrowtally"}, 0, true,
         RenewalReason::Copied},
        {"the store lost its last writes", office, 2, true, RenewalReason::PutBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = MemoryStore();
        std::filesystem::remove_all(ledger.path());
        std::string first;
        {
            auto log = open();
            first = log->deviceId();
            change(*log, "t1");
            change(*log, "t2");
            EXPECT_FALSE(log->identityNotice());
        }
        if (c.ledgerAhead > 0)
            IssuedLedger(ledger.path()).record(first, 2 + c.ledgerAhead);

        auto log = open(c.place);
        EXPECT_EQ(log->deviceId() != first, c.renewed);
        EXPECT_EQ(identities(log->all()), (std::vector<std::string>{first + "/1", first + "/2"}));
        change(*log, "t3");
        EXPECT_EQ(log->all().back().identityKey(), log->deviceId() + (c.renewed ? "/1" : "/3"));
        if (!c.renewed) {
            EXPECT_FALSE(log->identityNotice());
            continue;
        }
        EXPECT_EQ(log->identityNotice(), (IdentityNotice{*c.reason, log->deviceId(), first}));
        EXPECT_EQ(log->formerDeviceIds(), std::vector<std::string>{first});
        EXPECT_EQ(store.entries().at(std::string(deviceKey)), log->deviceId());

        // Told until dismissed, and once: the next start in the same place keeps the new id.
        const std::string renewed = log->deviceId();
        log.reset();
        log = open(c.place);
        EXPECT_EQ(log->deviceId(), renewed);
        ASSERT_TRUE(log->identityNotice());
        log->dismissIdentityNotice();
        log.reset();
        log = open(c.place);
        EXPECT_EQ(log->deviceId(), renewed);
        EXPECT_FALSE(log->identityNotice());
        EXPECT_TRUE(log->isOwnId(first));

        // Its own lost numbers coming back under the old id are no other
        // device; a number above them is (the device it was copied from).
        const double issued = 2 + c.ledgerAhead;
        EXPECT_FALSE(log->othersWriteUnder(first));
        log->ingest({eventOf(first, issued, formatStamp(july2026, 1, first))});
        EXPECT_FALSE(log->othersWriteUnder(first));
        log->ingest({eventOf(first, issued + 1, formatStamp(july2026, 2, first))});
        EXPECT_TRUE(log->othersWriteUnder(first));
    }
}

TEST_F(DeviceIdentity, AStoreOfAnEarlierVersionIsBoundWhereItIsAndKeepsItsId)
{
    std::string id;
    {
        auto log = open(std::nullopt, false);
        id = log->deviceId();
        change(*log, "t1");
    }
    EXPECT_EQ(store.entries().count(std::string(identityEntryKey)), 0u);
    EXPECT_EQ(open()->deviceId(), id);
    EXPECT_FALSE(open()->identityNotice());
    // Bound now: the same store elsewhere is a copy.
    EXPECT_NE(open(DevicePlace{"machine-laptop", office.folder})->deviceId(), id);
}

TEST_F(DeviceIdentity, TheLastNumberTakenByAnyMeansLeadsToANewIdNotToAnAbort)
{
    // Stored by a version that merged such an event: the head is the last number.
    const auto atLastNumber = [&](MemoryStore& memory) {
        const std::string id = EventLog(memory, wall, random).deviceId();
        Json object = *parseJson(eventOf(id, 1, "000000001-0000-" + id).text());
        object["seq"] = static_cast<std::int64_t>(lastNumber);
        const Event taken = *eventFromJson(object);
        const std::string key = taken.identityKey();
        const std::string text = taken.text();
        EventWrite write;
        write.events.push_back(StoredEvent{key, taken.deviceId(), taken.seq(), taken.hlc(), text});
        write.heads = R"({")" + id + R"(":9007199254740991})";
        EXPECT_TRUE(memory.writeEvents(write));
        return std::pair{id, object};
    };
    // Without a guard, at the next change; with one, at the start, before
    // the log is read on another thread.
    for (const bool guarded : {false, true}) {
        SCOPED_TRACE(guarded ? "guarded" : "unguarded");
        store = MemoryStore();
        const std::string id = atLastNumber(store).first;
        auto log = open(guarded ? std::optional<DevicePlace>(office) : std::nullopt, guarded);
        EXPECT_EQ(log->deviceId() != id, guarded);
        ASSERT_NO_THROW(change(*log, "t1"));
        EXPECT_NE(log->deviceId(), id);
        EXPECT_EQ(log->all().back().identityKey(), log->deviceId() + "/1");
        EXPECT_EQ(log->identityNotice()->reason, RenewalReason::Exhausted);
        const std::string renewed = log->deviceId();
        log.reset();
        log = open(guarded ? std::optional<DevicePlace>(office) : std::nullopt, guarded);
        EXPECT_EQ(log->deviceId(), renewed);
        ASSERT_NO_THROW(change(*log, "t2"));
        EXPECT_EQ(log->all().back().identityKey(), renewed + "/2");
    }

    // Merged now from a file or a folder, such an event is another writer's.
    MemoryStore fresh;
    EventLog other(fresh, wall, random);
    MemoryStore scratch;
    Json theirs = atLastNumber(scratch).second;
    theirs["device_id"] = other.deviceId();
    const std::string before = other.deviceId();
    other.importJsonl(writeJson(theirs) + "\n");
    ASSERT_NO_THROW(change(other, "t1"));
    EXPECT_NE(other.deviceId(), before);
    EXPECT_TRUE(other.holds(before, lastNumber));
}

// An event with the same identity as one the log holds but saying something else.
Event clashingWith(const Event& held, const std::string& state)
{
    Json object = *parseJson(held.text());
    object["payload"] = Json{{"state", state}};
    object["hlc"] = formatStamp(july2026 + 5000, 0, std::string(held.deviceId()));
    return *eventFromJson(object);
}

TEST_F(DeviceIdentity, BothEventsOfOneIdentitySurviveAndOnlyAClashOnTheOwnIdRenewsIt)
{
    auto log = open();
    const std::string id = log->deviceId();
    change(*log, "t1");
    const Event mine = log->all().back();
    const Event other = eventOf("dev-b", 1, "0000000001-0000-dev-b");
    log->ingest({other});

    // Another device's identity: kept as a copy under this device's id.
    std::vector<Event> reissued;
    const Event otherClash = clashingWith(other, "open");
    EXPECT_EQ(log->ingest({otherClash}, IngestOptions{.reissued = &reissued}), 0u);
    EXPECT_EQ(log->deviceId(), id);
    ASSERT_EQ(reissued.size(), 1u);
    EXPECT_EQ(reissued[0].identityKey(), id + "/2");
    EXPECT_EQ(reissued[0].hlc(), otherClash.hlc());
    EXPECT_EQ(reissued[0].payloadText(), otherClash.payloadText());
    EXPECT_EQ(reissued[0].type(), otherClash.type());
    EXPECT_EQ(parseJson(reissued[0].text())->at(std::string(reissueMember)), "dev-b/1");

    // This device's own identity: someone else writes under it, so the id is
    // renewed before the copy is numbered.
    const Event ownClash = clashingWith(mine, "open");
    log->ingest({ownClash, ownClash}, IngestOptions{.reissued = &reissued});
    EXPECT_NE(log->deviceId(), id);
    EXPECT_EQ(log->identityNotice()->reason, RenewalReason::SharedId);
    ASSERT_EQ(reissued.size(), 1u);
    EXPECT_EQ(reissued[0].identityKey(), log->deviceId() + "/1");
    EXPECT_EQ(reissued[0].hlc(), ownClash.hlc());

    // Seen again (a file read anew, another device's copy of it): nothing more.
    const std::size_t size = log->all().size();
    log->ingest({ownClash, otherClash, reissued[0], mine, other}, IngestOptions{.reissued = &reissued});
    EXPECT_TRUE(reissued.empty());
    EXPECT_EQ(log->all().size(), size);

    // A copy written another way (members in another order) is no clash.
    const Json original = *parseJson(other.text());
    Json reversed = Json::object();
    for (auto it = original.rbegin(); it != original.rend(); ++it)
        reversed[it.key()] = *it;
    const std::string renewed = log->deviceId();
    log->ingest({*eventFromJson(reversed)}, IngestOptions{.reissued = &reissued});
    EXPECT_TRUE(reissued.empty());
    EXPECT_EQ(log->deviceId(), renewed);

    // Everything stays across a restart.
    log.reset();
    log = open();
    EXPECT_EQ(log->all().size(), size);
    EXPECT_EQ(log->deviceId(), renewed);
}

TEST_F(DeviceIdentity, ARestoredFileWithThisDevicesNumbersItNeverGaveRenewsTheId)
{
    auto log = open();
    const std::string id = log->deviceId();
    change(*log, "t1");
    const std::string exported = log->exportJsonl();
    change(*log, "t2");
    // Its own export merges back as it is.
    log->importJsonl(exported);
    EXPECT_EQ(log->deviceId(), id);

    // A file from another program that writes as this device (it holds numbers 3 and 4).
    MemoryStore elsewhere = store;
    EventLog copy(elsewhere, wall, random);
    ASSERT_EQ(copy.deviceId(), id);
    change(copy, "t3");
    change(copy, "t4");
    log->importJsonl(copy.exportJsonl());
    EXPECT_NE(log->deviceId(), id);
    EXPECT_TRUE(log->holds(id, 4));
    change(*log, "t5");
    EXPECT_EQ(log->all().back().identityKey(), log->deviceId() + "/1");
}

TEST(IssuedLedgerFile, KeepsTheHighestNumberPerIdAndSurvivesABadFile)
{
    test::TempFolder folder{"ht-ledger-file"};
    IssuedLedger ledger(folder.path() / "issued");
    EXPECT_FALSE(ledger.issued("dev-abc123"));
    ledger.record("dev-abc123", 7);
    ledger.record("dev-abc123", 5);
    ledger.record("../odd id", 2);
    EXPECT_EQ(IssuedLedger(folder.path() / "issued").issued("dev-abc123"), 7);
    EXPECT_EQ(IssuedLedger(folder.path() / "issued").issued("../odd id"), 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "issued"),
                            std::filesystem::directory_iterator()),
              2);
    std::ofstream(folder.path() / "issued" / "dev-abc123") << "garbage";
    EXPECT_FALSE(IssuedLedger(folder.path() / "issued").issued("dev-abc123"));
}

TEST(IssuedLedgerFile, TheMachineIsReadFromItsIdFilesInTurn)
{
    test::TempFolder root{"ht-machine"};
    std::filesystem::create_directories(root.path() / "var/lib/dbus");
    std::ofstream(root.path() / "var/lib/dbus/machine-id") << "dbus-id\n";
    EXPECT_EQ(machineIdentity(root.path()), "dbus-id");
    std::filesystem::create_directories(root.path() / "etc");
    std::ofstream(root.path() / "etc/machine-id") << "etc-id\n";
    EXPECT_EQ(machineIdentity(root.path()), "etc-id");
    std::filesystem::remove_all(root.path() / "etc");
    std::filesystem::remove_all(root.path() / "var");
    EXPECT_TRUE(machineIdentity(root.path()).starts_with("host:"));
}

} // namespace
} // namespace ht
