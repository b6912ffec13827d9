#include "state/state_memo.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

int computed = 0;

std::size_t workerCount(const FarmState& state)
{
    ++computed;
    return state.workers.size();
}

std::shared_ptr<const FarmState> stateWithWorkers(int count)
{
    FarmState state = emptyFarmState();
    for (int i = 0; i < count; ++i) {
        std::string id = "w";
        id += std::to_string(i);
        applyEvent(state, "worker.added", id, Json{{"name", "W"}});
    }
    return std::make_shared<const FarmState>(std::move(state));
}

// One computation per state, whoever asks; a new state is never answered
// from the old one, even when it takes the old one's place in memory.
TEST(StateMemo, ComputesOncePerStateAndNeverServesAnotherStatesValue)
{
    computed = 0;
    const auto first = stateWithWorkers(2);
    EXPECT_EQ(*memoOfState<&workerCount>(first), 2u);
    EXPECT_EQ(*memoOfState<&workerCount>(first), 2u);
    EXPECT_EQ(computed, 1);

    const auto second = stateWithWorkers(3);
    EXPECT_EQ(*memoOfState<&workerCount>(second), 3u);
    EXPECT_EQ(computed, 2);

    // States made and dropped one after another often reuse one address.
    for (int n = 0; n < 20; ++n) {
        std::shared_ptr<const FarmState> state = stateWithWorkers(n);
        EXPECT_EQ(*memoOfState<&workerCount>(state), std::size_t(n));
    }
    EXPECT_EQ(computed, 22);
}

} // namespace
} // namespace ht
