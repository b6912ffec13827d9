/*
 * Builds a FarmState for tests through chained calls. The named methods shape a payload and hand
 * it to apply, which folds it into the shared state s at once, so events take effect in call
 * order.
 */
#pragma once

#include "state/farm_state.h"

#include <optional>
#include <string>
#include <vector>

namespace ht::test {

// A farm built through the fold's own event effects, so each test states
// only the events it needs.
struct FarmBuilder
{
    FarmState s = emptyFarmState();

    FarmBuilder& apply(const std::string& type, const std::string& entity, Json payload = Json::object())
    {
        applyEvent(s, type, entity, payload);
        return *this;
    }
    FarmBuilder& worker(const std::string& id, const std::string& name)
    {
        return apply("worker.added", id, {{"name", name}});
    }
    FarmBuilder& area(const std::string& id, const std::string& name, std::optional<std::string> parent = {})
    {
        Json payload{{"name", name}};
        // With no parent the key is left out, not written as null or empty.
        if (parent)
            payload["parentId"] = *parent;
        return apply("area.added", id, payload);
    }
    FarmBuilder& task(const std::string& id, const std::string& name, const std::string& parent)
    {
        return apply("task.added", id, {{"name", name}, {"parentId", parent}});
    }
    // A planned allocation, closed out at `actual` when given.
    FarmBuilder& booked(const std::string& id, const std::string& date, const std::string& worker,
                        const std::string& node, std::optional<double> actual)
    {
        // Bookings made here all use third 0, so two for one worker and date name the same third.
        apply("alloc.planned", id, {{"date", date}, {"workerId", worker}, {"nodeId", node}, {"thirds", {0}}});
        // Tests presence, not value: an actual of 0.0 still emits the closing event.
        if (actual)
            apply("alloc.actual", id, {{"hours", *actual}});
        return *this;
    }
    FarmBuilder& mark(const std::string& date, const std::string& worker, const std::string& kind)
    {
        // The entity id joins both keys, so "d1" and "w1" give "d1/w1", and marking that pair
        // again targets the same entity.
        return apply("attendance.marked", date + "/" + worker, {{"kind", kind}});
    }
};

} // namespace ht::test
