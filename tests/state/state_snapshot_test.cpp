#include "state/state_snapshot.h"

#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "log/memory_store.h"
#include "state/state_dump.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace ht {
namespace {

using namespace std::chrono;

FarmState demoState()
{
    MemoryStore store;
    const FixedClock clock(1'749'000'000'000, 2025y / June / 4d);
    SeededRandom random(7);
    EventLog log(store, clock, random);
    seedDemoFarm(log, clock);
    return foldEvents(log.all());
}

// Values a fold of an odd log can leave: empty texts set apart from absent
// ones, ids that name nothing where a foreign event put them, and an
// allocation removed and planned again, so it walks last and its day list
// follows.
FarmState edgeState()
{
    FarmState s = emptyFarmState();
    s.normalDay.teaStart = "";
    s.normalDay.end = "23:59";
    s.defaultAreaId = "";
    s.workers.set("w-key", Worker{"w-key", "Ann", false, 7.5});
    s.workers.set("", Worker{"", "", true, std::nullopt});
    s.workers.set("w2", Worker{"w2", std::string("B\0o \xc3\xa9", 6), false, 0.0});
    s.workerOrder = {"w2", "", "w-key"};
    s.nodes.set("n1", Node{"n1", "area", std::nullopt, "North", "open", false});
    s.nodes.set("n2", Node{"n2", "task", std::string("missing"), "Ploughing", "done", true});
    s.nodes.set("n3", Node{"n3", "task", std::string(), "", "", false});
    s.nodeOrder = {"n1", "n3", "n2"};
    AllocationMap& a = s.allocations;
    a.set("a1", Allocation{"a1", "2026-07-27", "w-key", "n2", {0, 1, 2}, std::nullopt, std::nullopt});
    a.set("a2", Allocation{"a2", "2026-07-27", "w2", "n2", {}, 4.25, "carry"});
    a.set("a3", Allocation{"a3", "2026-07-28", "nobody", "nothing", {2, 0, 2}, 0.0, ""});
    a.erase("a1");
    a.set("a1", Allocation{"a1", "2026-07-28", "", "", {2}, 8.0, "complete"});
    a.set("a2", Allocation{"a2", "2026-07-28", "w2", "n2", {1}, std::nullopt, "carry"});
    s.attendance.set("2026-07-27/w2", AttendanceMark{"partial", 3.5, "dentist"});
    s.attendance.set("2026-07-28/w2", AttendanceMark{"sick", std::nullopt, ""});
    s.attendance.set("odd", AttendanceMark{"", std::nullopt, std::nullopt});
    s.closedRows.set("2026-07-27/w2", true);
    s.closedRows.set("2026-07-28/w2", true);
    s.workers.find("w2")->addedAt = -1;
    s.workers.find("w-key")->addedAt = 1'780'000'000'123;
    // Recorded whole, in part, and left by a reopen (no closed row).
    s.rowBudgets.set("2026-07-26/w2",
                     RowBudget{std::array<std::int16_t, 6>{360, 510, 525, 660, 690, 900}, true, 6.5});
    s.rowBudgets.set("2026-07-27/w2", RowBudget{std::nullopt, true, std::nullopt});
    s.rowBudgets.set("2026-07-30/w2",
                     RowBudget{std::array<std::int16_t, 6>{0, 0, 0, 0, 0, 1439}, false, std::nullopt});
    return s;
}

std::vector<std::string> idsOf(const std::vector<const Allocation*>& allocations)
{
    std::vector<std::string> ids;
    for (const Allocation* a : allocations)
        ids.push_back(a->id);
    return ids;
}

struct NamedState
{
    const char* name;
    FarmState (*make)();
};

class SnapshotRoundTrip : public testing::TestWithParam<NamedState>
{
};

TEST_P(SnapshotRoundTrip, DecodesToTheSameStateWithItsDayLists)
{
    const FarmState state = GetParam().make();
    const std::string bytes = encodeFarmState(state);
    const std::optional<FarmState> decoded = decodeFarmState(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(test::dumpState(*decoded).dump(1), test::dumpState(state).dump(1));
    EXPECT_TRUE(*decoded == state);
    EXPECT_EQ(encodeFarmState(*decoded), bytes);

    // The day lists are the allocation map's own index, not compared by ==.
    std::set<std::string> dates = {"2000-01-01"};
    for (const auto& [id, a] : state.allocations)
        dates.insert(a.date);
    for (const std::string& date : dates)
        EXPECT_EQ(idsOf(decoded->allocations.onDate(date)), idsOf(state.allocations.onDate(date))) << date;
    EXPECT_EQ(idsOf(decoded->allocations.inRange("0000", "9999")),
              idsOf(state.allocations.inRange("0000", "9999")));
}

INSTANTIATE_TEST_SUITE_P(States, SnapshotRoundTrip,
                         testing::Values(NamedState{"empty", emptyFarmState}, NamedState{"edges", edgeState},
                                         NamedState{"demoFarm", demoState}),
                         [](const auto& info) { return std::string(info.param.name); });

// == cannot tell -0.0 from 0.0 nor match a NaN, so the bits are compared.
TEST(Snapshot, EveryDoubleFieldKeepsItsBits)
{
    const std::vector<double> values = {std::bit_cast<double>(std::uint64_t{0x7ff8'0000'dead'beef}),
                                        std::bit_cast<double>(std::uint64_t{0xfff0'0000'0000'0001}),
                                        -0.0,
                                        std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::denorm_min(),
                                        0.1,
                                        -std::numeric_limits<double>::max()};
    FarmState state = emptyFarmState();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = std::to_string(i);
        state.workers.set(key, Worker{key, "W", false, values[i]});
        state.workerOrder.push_back(key);
        state.allocations.set(key, Allocation{key, "2026-07-27", key, "n", {0}, values[i], std::nullopt});
        state.attendance.set(key, AttendanceMark{"partial", values[i], std::nullopt});
    }
    const std::optional<FarmState> decoded = decodeFarmState(encodeFarmState(state));
    ASSERT_TRUE(decoded.has_value());
    const auto bits = [](const std::optional<double>& v) { return std::bit_cast<std::uint64_t>(v.value()); };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = std::to_string(i);
        const std::uint64_t want = std::bit_cast<std::uint64_t>(values[i]);
        ASSERT_NE(decoded->workers.find(key), nullptr);
        ASSERT_NE(decoded->allocations.find(key), nullptr);
        ASSERT_NE(decoded->attendance.find(key), nullptr);
        EXPECT_EQ(bits(decoded->workers.find(key)->dayHours), want) << i;
        EXPECT_EQ(bits(decoded->allocations.find(key)->actual), want) << i;
        EXPECT_EQ(bits(decoded->attendance.find(key)->hours), want) << i;
    }
}

TEST(Snapshot, EveryCutOfTheBytesIsRefused)
{
    const std::string bytes = encodeFarmState(edgeState());
    ASSERT_TRUE(decodeFarmState(bytes).has_value());
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decodeFarmState(std::string_view(bytes).substr(0, size)).has_value()) << size;
}

std::string withU32At(std::string bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

struct Damage
{
    const char* name;
    std::string bytes;
};

// The bytes with the `nth` (0: first) occurrence of `what` replaced by `with`,
// of the same length.
std::string replaced(std::string bytes, std::string_view what, std::string_view with, int nth = 0)
{
    std::size_t at = bytes.find(what);
    for (int i = 0; i < nth && at != std::string::npos; ++i)
        at = bytes.find(what, at + 1);
    EXPECT_NE(at, std::string::npos) << what;
    EXPECT_EQ(what.size(), with.size());
    if (at != std::string::npos)
        bytes.replace(at, what.size(), with);
    return bytes;
}

std::string u32Text(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::vector<Damage> damages()
{
    const std::string edges = encodeFarmState(edgeState());
    // The empty state ends with the flag of its absent default area and the
    // nine zero counts of its lists and maps, workers first.
    const std::string empty = encodeFarmState(emptyFarmState());
    const std::size_t workersCount = empty.size() - 9 * 4;
    const std::size_t workerOrderCount = empty.size() - 8 * 4;
    const std::size_t allocationsCount = empty.size() - 5 * 4;
    std::string otherMagic = edges;
    otherMagic[0] = 'H';
    std::string badFlag = empty;
    badFlag[workersCount - 1] = '\2';
    std::string twiceKey = edges;
    // The last key in the bytes is the second closed row's.
    twiceKey.replace(twiceKey.rfind("2026-07-28/w2"), 13, "2026-07-27/w2");
    std::string notClosed = edges;
    notClosed[notClosed.rfind("2026-07-28/w2") + 13] = '\0';
    // Allocation a3 is the only one whose node is "nothing"; its list of
    // three thirds follows.
    FarmState two = emptyFarmState();
    two.workers.set("wa", Worker{"wa", "A", false, std::nullopt});
    two.workers.set("wb", Worker{"wb", "B", false, std::nullopt});
    two.workerOrder = {"wa", "wb"};
    const std::string twoWorkers = encodeFarmState(two);
    const std::string a3Thirds = "nothing" + u32Text(3) + u32Text(2) + u32Text(0) + u32Text(2);
    return {
        {"another magic", otherMagic},
        {"version 0", withU32At(edges, 4, 0)},
        // Saved by a build before close-outs recorded their budget: folded again.
        {"the previous version", withU32At(edges, 4, farmStateFormatVersion - 1)},
        {"a later version", withU32At(edges, 4, farmStateFormatVersion + 1)},
        {"a text longer than the bytes", withU32At(edges, 8, 0xffff'ffff)},
        {"a huge worker count", withU32At(empty, workersCount, 0xffff'ffff)},
        {"a huge worker order count", withU32At(empty, workerOrderCount, 0xffff'ffff)},
        {"a huge allocation count", withU32At(empty, allocationsCount, 0x7fff'ffff)},
        {"a count just beyond the bytes left", withU32At(empty, allocationsCount, 2)},
        {"a flag neither 0 nor 1", badFlag},
        {"a map key met twice", twiceKey},
        {"a byte after the end", edges + '\0'},
        {"another state after the end", edges + edges},
        // What the bytes can say and no fold leaves.
        {"a third 7",
         replaced(edges, a3Thirds, "nothing" + u32Text(3) + u32Text(2) + u32Text(7) + u32Text(2))},
        {"a third -1",
         replaced(edges, a3Thirds, "nothing" + u32Text(3) + u32Text(0xffff'ffff) + u32Text(0) + u32Text(2))},
        {"a worker whose id is not its key", replaced(edges, "w-key", "w-kez", 1)},
        {"a node whose id is not its key", replaced(edges, "n3", "n4", 1)},
        {"an allocation whose id is not its key", replaced(edges, "a3", "a4", 1)},
        {"a worker order naming no worker", replaced(edges, "w-key", "w-kez", 2)},
        {"a worker order listing one twice", replaced(twoWorkers, "wb", "wa", 2)},
        {"a node order naming no node", replaced(edges, "n2", "n9", 2)},
        {"a node neither area nor task", replaced(edges, "area", "aria")},
        {"a row kept as not closed", notClosed},
        {"a recorded time beyond the day",
         replaced(edges, std::string("2026-07-30/w2\1") + std::string(10, '\0') + "\x9f\x05",
                  std::string("2026-07-30/w2\1") + std::string(10, '\0') + "\xa0\x05")},
        {"a day length it does not say it recorded",
         replaced(edges, std::string("\x84\x03\1\1", 4), std::string("\x84\x03\0\1", 4))},
    };
}

TEST(Snapshot, DamagedBytesAreRefused)
{
    ASSERT_TRUE(decodeFarmState(encodeFarmState(edgeState())).has_value());
    for (const Damage& damage : damages())
        EXPECT_FALSE(decodeFarmState(damage.bytes).has_value()) << damage.name;
}

// A foreign event can leave a third the views read as nothing; the format
// does not carry it, so such a farm is not saved and is folded at each start.
TEST(Snapshot, AStateWithAThirdBeyondTheDayIsNotEncoded)
{
    for (const int third : {3, 7, -1}) {
        FarmState state = edgeState();
        state.allocations.set(
            "a9", Allocation{"a9", "2026-07-28", "w2", "n2", {0, third}, std::nullopt, std::nullopt});
        EXPECT_TRUE(encodeFarmState(state).empty()) << third;
        EXPECT_TRUE(encodeSavedFold(state, "build", 1).empty()) << third;
    }
}

// The saved fold's checksum is taken over every byte after it: a change of
// any one bit anywhere, in a name as in a count, is refused before decoding.
TEST(Snapshot, ASavedFoldWithAnyBitChangedIsRefused)
{
    const std::string bytes = encodeSavedFold(demoState(), "build 1", 0x1234'5678'9abc'def0);
    ASSERT_TRUE(decodeSavedFold(bytes).has_value());
    // Every bit of the first 512 bytes (the checksum, the stamp, the digest,
    // the normal day and the first workers), then one bit in every 7th byte.
    for (std::size_t at = 0; at < bytes.size(); at += at < 512 ? 1 : 7) {
        for (int bit = 0; bit < 8; bit += at < 512 ? 1 : 8) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << ((bit + at) % 8)));
            ASSERT_FALSE(decodeSavedFold(changed).has_value()) << "byte " << at << " bit " << bit;
        }
    }
    EXPECT_FALSE(decodeSavedFold(std::string_view(bytes).substr(0, 7)).has_value());
    EXPECT_FALSE(decodeSavedFold(bytes + '\0').has_value());
}

} // namespace
} // namespace ht
