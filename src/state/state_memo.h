#pragma once

#include "state/farm_state.h"

#include <memory>
#include <mutex>
#include <type_traits>

namespace ht {

// The value `Compute` derives from a state, computed on the first call for
// that state and shared by every later caller until another state is asked
// about. A state never changes once folded, so the value cannot go stale:
// a view that is rebuilt, or two views that show the same figures, pay for
// a walk of the farm's history once per state instead of once each.
//
// Only the latest state's value is kept. It may point into that state: use
// it only while holding the state it was asked for.
template <auto Compute> auto memoOfState(const std::shared_ptr<const FarmState>& state)
{
    using Value = std::remove_cvref_t<std::invoke_result_t<decltype(Compute), const FarmState&>>;
    struct Slot
    {
        std::mutex mutex;
        std::weak_ptr<const FarmState> state;
        std::shared_ptr<const Value> value;
    };
    static Slot slot;
    const std::scoped_lock lock(slot.mutex);
    // Owner equality: a live state and an expired one never share an owner,
    // so a new state at a freed state's address is not taken for it.
    const bool same = !slot.state.owner_before(state) && !state.owner_before(slot.state) && slot.value;
    if (!same) {
        slot.value = std::make_shared<const Value>(Compute(*state));
        slot.state = state;
    }
    return slot.value;
}

} // namespace ht
