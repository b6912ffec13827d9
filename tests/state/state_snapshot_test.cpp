#include "state/state_snapshot.h"

#include "demo/demo_seed.h"
#include "log/event_log.h"
#include "log/key_value_store.h"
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

// Values a fold of an odd log can leave: keys unlike the ids they hold,
// empty texts set apart from absent ones, and an allocation removed and
// planned again, so it walks last and its day list follows.
FarmState edgeState()
{
    FarmState s = emptyFarmState();
    s.normalDay.teaStart = "";
    s.normalDay.end = "23:59";
    s.defaultAreaId = "";
    s.workers.set("w-key", Worker{"w-other", "Ann", false, 7.5});
    s.workers.set("", Worker{"", "", true, std::nullopt});
    s.workers.set("w2", Worker{"w2", std::string("B\0o \xc3\xa9", 6), false, 0.0});
    s.workerOrder = {"w2", "", "missing"};
    s.nodes.set("n1", Node{"n1", "area", std::nullopt, "North", "open", false});
    s.nodes.set("n2", Node{"n2-id", "task", std::string("n1"), "Ploughing", "done", true});
    s.nodes.set("n3", Node{"n3", "task", std::string(), "", "", false});
    AllocationMap& a = s.allocations;
    a.set("a1", Allocation{"a1", "2026-07-27", "w-key", "n2", {0, 1, 2}, std::nullopt, std::nullopt});
    a.set("a2", Allocation{"a2-id", "2026-07-27", "w2", "n2", {}, 4.25, "carry"});
    a.set("a3", Allocation{"a3", "2026-07-28", "w2", "n2", {-1, INT_MAX, INT_MIN}, 0.0, ""});
    a.erase("a1");
    a.set("a1", Allocation{"a1", "2026-07-28", "", "", {2}, 8.0, "complete"});
    a.set("a2", Allocation{"a2-id", "2026-07-28", "w2", "n2", {1}, std::nullopt, "carry"});
    s.attendance.set("2026-07-27/w2", AttendanceMark{"partial", 3.5, "dentist"});
    s.attendance.set("2026-07-28/w2", AttendanceMark{"sick", std::nullopt, ""});
    s.attendance.set("odd", AttendanceMark{"", std::nullopt, std::nullopt});
    s.closedRows.set("2026-07-27/w2", true);
    s.closedRows.set("2026-07-28/w2", false);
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

std::vector<Damage> damages()
{
    const std::string edges = encodeFarmState(edgeState());
    // The empty state ends with the flag of its absent default area and the
    // seven zero counts of its lists and maps, workers first.
    const std::string empty = encodeFarmState(emptyFarmState());
    const std::size_t workersCount = empty.size() - 7 * 4;
    const std::size_t workerOrderCount = empty.size() - 6 * 4;
    const std::size_t allocationsCount = empty.size() - 3 * 4;
    std::string otherMagic = edges;
    otherMagic[0] = 'H';
    std::string badFlag = empty;
    badFlag[workersCount - 1] = '\2';
    std::string twiceKey = edges;
    // The last key in the bytes is the second closed row's.
    twiceKey.replace(twiceKey.rfind("2026-07-28/w2"), 13, "2026-07-27/w2");
    return {
        {"another magic", otherMagic},
        {"version 0", withU32At(edges, 4, 0)},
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
    };
}

TEST(Snapshot, DamagedBytesAreRefused)
{
    for (const Damage& damage : damages())
        EXPECT_FALSE(decodeFarmState(damage.bytes).has_value()) << damage.name;
}

} // namespace
} // namespace ht
