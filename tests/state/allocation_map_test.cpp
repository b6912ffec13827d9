#include "state/allocation_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ht {
namespace {

std::vector<std::string> idsOf(const std::vector<const Allocation*>& allocations)
{
    std::vector<std::string> ids;
    for (const Allocation* a : allocations)
        ids.push_back(a->id);
    return ids;
}

// What the day lists must always give: a walk over every allocation.
std::vector<std::string> walked(const AllocationMap& map, std::string_view from, std::string_view to)
{
    std::vector<std::string> ids;
    for (const auto& [id, allocation] : map)
        if (allocation.date >= from && allocation.date <= to)
            ids.push_back(id);
    return ids;
}

// Random plans, moves to other days, re-plans and removals (enough of them
// to make the map compact itself), with copies taken along the way that
// must keep their own picture.
TEST(AllocationMap, DaysAgreeWithAWalkThroughEveryChangeAndCopy)
{
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto dayKey = [](int day) {
        return "2026-07-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    };

    AllocationMap map;
    std::vector<std::pair<AllocationMap, AllocationMap>> copies; // (copy, a map rebuilt from its entries)
    for (int step = 0; step < 4000; ++step) {
        const std::string id = "a" + std::to_string(pick(300));
        if (pick(4) == 0) {
            map.erase(id);
        } else {
            Allocation allocation{id, dayKey(1 + pick(12)), "w" + std::to_string(pick(3)), "n", {0}, {}, {}};
            // A plan in place (as the fold makes them) must leave the same picture as a replacement.
            if (pick(2) == 0)
                map.set(id, allocation);
            else
                map.update(id, [&](Allocation& held) {
                    held.date = allocation.date;
                    held.workerId = allocation.workerId;
                    held.nodeId = allocation.nodeId;
                    held.thirds = allocation.thirds;
                });
        }
        if (step % 500 == 0) {
            AllocationMap rebuilt;
            for (const auto& [key, allocation] : map)
                rebuilt.set(key, allocation);
            copies.emplace_back(map, rebuilt);
        }
        if (step % 97 == 0) {
            for (int day = 1; day <= 12; ++day)
                ASSERT_EQ(idsOf(map.onDate(dayKey(day))), walked(map, dayKey(day), dayKey(day))) << step;
            ASSERT_EQ(idsOf(map.inRange(dayKey(3), dayKey(9))), walked(map, dayKey(3), dayKey(9))) << step;
        }
    }
    for (const auto& [copy, rebuilt] : copies) {
        EXPECT_EQ(copy, rebuilt);
        for (int day = 1; day <= 12; ++day)
            EXPECT_EQ(idsOf(copy.onDate(dayKey(day))), idsOf(rebuilt.onDate(dayKey(day))));
    }
    EXPECT_TRUE(map.onDate("2026-08-01").empty());
    EXPECT_EQ(idsOf(map.inRange("2026-07-01", "2026-07-31")), walked(map, "2026-07-01", "2026-07-31"));
}

} // namespace
} // namespace ht
