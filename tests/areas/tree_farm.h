/*
 * Builds a farm state in memory by chained calls: each method writes its record straight into one
 * shared state and returns the same object. No event is applied and no id is looked up, so a case
 * may also name a parent, worker or node that it never added.
 */
#pragma once

#include "state/farm_state.h"

#include <optional>
#include <string>

namespace ht::test {

// A farm state built directly, so each case states only what it needs.
struct TreeFarm
{
    FarmState s = emptyFarmState();

    TreeFarm& worker(const std::string& id, const std::string& name)
    {
        s.workers.set(id, Worker{id, name, false, std::nullopt});
        s.workerOrder.push_back(id);
        return *this;
    }
    // Without a parent the area is top level. nodeOrder follows the order of the calls, and an id
    // added twice is listed twice.
    TreeFarm& area(const std::string& id, const std::string& name, std::optional<std::string> parent = {},
                   bool archived = false)
    {
        s.nodes.set(id, Node{id, "area", std::move(parent), name, "open", archived});
        s.nodeOrder.push_back(id);
        return *this;
    }
    TreeFarm& task(const std::string& id, const std::string& name, const std::string& parent,
                   const std::string& state = "open", bool archived = false)
    {
        s.nodes.set(id, Node{id, "task", parent, name, state, archived});
        s.nodeOrder.push_back(id);
        return *this;
    }
    TreeFarm& alloc(const std::string& id, const std::string& date, const std::string& worker,
                    const std::string& node, std::optional<double> actual)
    {
        s.allocations.set(id, Allocation{id, date, worker, node, {0}, actual, std::nullopt});
        return *this;
    }
};

} // namespace ht::test
