#include "state/ordered_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ht {
namespace {

// Random sets, replacements and erasures against a plain list that keeps the
// same order by hand: a new key goes last, a replaced one stays, an erased
// one leaves. Few keys make probe runs wrap round the table's end; many pass
// through growth and compaction.
void checkAgainstList(unsigned keyCount, int steps)
{
    SCOPED_TRACE(keyCount);
    std::mt19937 rng(keyCount);
    OrderedMap<int> map;
    std::vector<std::pair<std::string, int>> model;
    for (int step = 0; step < steps; ++step) {
        const std::string key = "k" + std::to_string(rng() % keyCount);
        auto inModel =
            std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == key; });
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.erase(key), inModel != model.end());
            if (inModel != model.end())
                model.erase(inModel);
        } else {
            const int value = step;
            EXPECT_EQ(map.set(key, value), value);
            if (inModel != model.end())
                inModel->second = value;
            else
                model.emplace_back(key, value);
        }
        ASSERT_EQ(map.size(), model.size());
        if (step % (keyCount > 100 ? 199 : 7) == 0 || step + 1 == steps) {
            std::vector<std::pair<std::string, int>> walked;
            for (const auto& [k, v] : map)
                walked.emplace_back(k, v);
            ASSERT_EQ(walked, model) << "at step " << step;
            for (unsigned i = 0; i < keyCount; ++i) {
                const std::string probe = "k" + std::to_string(i);
                auto m =
                    std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == probe; });
                const int* found = map.find(probe);
                ASSERT_EQ(found != nullptr, m != model.end()) << probe;
                if (found) {
                    EXPECT_EQ(*found, m->second);
                }
            }
        }
    }
    OrderedMap<int> copy = map;
    EXPECT_TRUE(copy == map);
    copy.set("k0", -1);
    copy.erase("k0");
    copy.set("k0", -1);
    EXPECT_FALSE(copy == map);
}

// A copy shares its chunks and shards with the original; a change to either
// must never show in the other, however the two diverge afterwards.
TEST(OrderedMap, CopiesStayAsTheyWereWhileTheOriginalChanges)
{
    std::mt19937 rng(11);
    OrderedMap<int> map;
    std::vector<std::pair<OrderedMap<int>, std::vector<std::pair<std::string, int>>>> snapshots;
    for (int step = 0; step < 6'000; ++step) {
        const std::string key = "k" + std::to_string(rng() % 700);
        if (rng() % 4 == 0) {
            map.erase(key);
        } else if (int* held = map.find(key); held != nullptr && rng() % 2 == 0) {
            *held = -step; // a change in place through find
        } else {
            map.set(key, step);
        }
        if (step % 500 == 0) {
            std::vector<std::pair<std::string, int>> walked;
            for (const auto& [k, v] : map)
                walked.emplace_back(k, v);
            snapshots.emplace_back(map, std::move(walked));
        }
    }
    for (const auto& [copy, walked] : snapshots) {
        std::vector<std::pair<std::string, int>> now;
        for (const auto& [k, v] : copy)
            now.emplace_back(k, v);
        ASSERT_EQ(now, walked);
        ASSERT_EQ(copy.size(), walked.size());
        for (const auto& [k, v] : walked)
            ASSERT_EQ(copy.find(k) != nullptr ? *copy.find(k) : 0, v) << k;
    }
}

TEST(OrderedMap, MatchesAnInsertionOrderedList)
{
    for (unsigned keyCount = 2; keyCount <= 40; ++keyCount)
        checkAgainstList(keyCount, 2'000);
    checkAgainstList(400, 20'000);
}

} // namespace
} // namespace ht
