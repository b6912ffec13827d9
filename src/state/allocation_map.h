#pragma once

#include "state/ordered_map.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

struct Allocation
{
    std::string id;
    std::string date; // DateKey
    std::string workerId;
    std::string nodeId;
    std::vector<int> thirds;
    std::optional<double> actual;
    std::optional<std::string> disposition; // "complete" or "carry"
    bool operator==(const Allocation&) const = default;
};

// The allocations by id, in the order they were first planned, with the ids
// of each day kept apart: the board reads one day of a farm's whole history
// without walking it. A copy shares everything with the original, each
// day's list behind a pointer of its own, so a change copies one day.
class AllocationMap final
{
public:
    using const_iterator = OrderedMap<Allocation>::const_iterator;

    const_iterator begin() const { return m_byId.begin(); }
    const_iterator end() const { return m_byId.end(); }
    std::size_t size() const { return m_byId.size(); }
    bool empty() const { return m_byId.empty(); }
    bool contains(std::string_view id) const { return m_byId.contains(id); }
    const Allocation* find(std::string_view id) const { return m_byId.find(id); }
    std::vector<std::string> keys() const { return m_byId.keys(); }
    void reserve(std::size_t n) { m_byId.reserve(n); }

    // Inserts at the end, or replaces in place when the id is present.
    Allocation& set(std::string id, Allocation value);
    bool erase(std::string_view id);
    // For a change that keeps the date; a new date goes through set or update.
    Allocation* findToChange(std::string_view id) { return m_byId.find(id); }
    // Changes the allocation of this id in place, or makes it at the end
    // from Allocation{} with the id set; `change` may give it a new date.
    // One lookup of the id, where find and set take three.
    template <class Change> Allocation& update(std::string_view id, Change&& change)
    {
        bool added = false;
        Allocation& held = m_byId.findOrAdd(id, added);
        if (added) {
            held.id = id;
            change(held);
            addToDay(held.date, held.id, true);
            return held;
        }
        const std::string oldDate = held.date;
        change(held);
        if (oldDate != held.date) {
            removeFromDay(oldDate, id);
            addToDay(held.date, held.id, false);
        }
        return held;
    }

    // The allocations of one day, or of the days from `from` to `to`
    // (DateKeys, both included), in the map's order.
    std::vector<const Allocation*> onDate(std::string_view date) const;
    std::vector<const Allocation*> inRange(std::string_view from, std::string_view to) const;

    // The day lists follow from the allocations and take no part.
    bool operator==(const AllocationMap& other) const { return m_byId == other.m_byId; }

private:
    using DayIds = std::vector<std::string>;

    void addToDay(const std::string& date, const std::string& id, bool newest);
    void removeFromDay(const std::string& date, std::string_view id);

    OrderedMap<Allocation> m_byId;
    OrderedMap<std::shared_ptr<DayIds>> m_days;
};

} // namespace ht
