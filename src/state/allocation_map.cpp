/*
 * Keeps the day lists in step with the allocations held by id. Each list is sorted by the
 * allocations' order in the id map, and set and erase change the id map first, then move the id
 * between lists. The queries go the other way, from a day's ids to the allocations behind them.
 */
#include "state/allocation_map.h"

#include <algorithm>

namespace ht {

Allocation& AllocationMap::set(std::string id, Allocation value)
{
    // Copied now, as set overwrites the allocation that `old` points to.
    std::optional<std::string> oldDate;
    if (const Allocation* old = m_byId.find(id))
        oldDate = old->date;
    // The id itself is moved away in the next statement.
    const std::string key = id;
    Allocation& held = m_byId.set(std::move(id), std::move(value));
    if (!oldDate) {
        addToDay(held.date, key, true);
    } else if (*oldDate != held.date) {
        // A replaced allocation keeps its place in the order, so in its new day it may belong
        // before others.
        removeFromDay(*oldDate, key);
        addToDay(held.date, key, false);
    }
    return held;
}

bool AllocationMap::erase(std::string_view id)
{
    const Allocation* old = m_byId.find(id);
    if (old == nullptr)
        return false;
    // Copied because the erase below destroys the allocation, date included.
    const std::string date = old->date;
    const std::string key(id);
    m_byId.erase(id);
    removeFromDay(date, key);
    return true;
}

void AllocationMap::addToDay(const std::string& date, const std::string& id, bool newest)
{
    std::shared_ptr<DayIds>* slot = m_days.find(date);
    if (slot == nullptr) {
        m_days.set(date, std::make_shared<DayIds>(DayIds{id}));
        return;
    }
    // A list another state still reads is copied before it changes.
    if (slot->use_count() > 1)
        *slot = std::make_shared<DayIds>(**slot);
    DayIds& ids = **slot;
    if (newest) {
        ids.push_back(id);
        return;
    }
    // With orders 2 and 7 in the list, an id of order 5 goes in before the 7.
    const std::size_t order = m_byId.order(id);
    const auto at =
        std::lower_bound(ids.begin(), ids.end(), order,
                         [this](const std::string& other, std::size_t o) { return m_byId.order(other) < o; });
    ids.insert(at, id);
}

void AllocationMap::removeFromDay(const std::string& date, std::string_view id)
{
    std::shared_ptr<DayIds>* slot = m_days.find(date);
    if (slot == nullptr)
        return;
    // The last id takes the day's entry with it, so no empty list stays behind.
    if ((*slot)->size() <= 1) {
        m_days.erase(date);
        return;
    }
    if (slot->use_count() > 1)
        *slot = std::make_shared<DayIds>(**slot);
    std::erase(**slot, id);
}

std::vector<const Allocation*> AllocationMap::onDate(std::string_view date) const
{
    std::vector<const Allocation*> found;
    if (const std::shared_ptr<DayIds>* ids = m_days.find(date)) {
        found.reserve((*ids)->size());
        for (const std::string& id : **ids)
            found.push_back(m_byId.find(id));
    }
    return found;
}

std::vector<const Allocation*> AllocationMap::inRange(std::string_view from, std::string_view to) const
{
    // Walking day by day does not give the map's order, so each allocation carries its order along
    // for the sort.
    std::vector<std::pair<std::size_t, const Allocation*>> found;
    for (const auto& [date, ids] : m_days) {
        if (date < from || date > to)
            continue;
        for (const std::string& id : *ids)
            found.emplace_back(m_byId.order(id), m_byId.find(id));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Allocation*> out;
    out.reserve(found.size());
    for (const auto& entry : found)
        out.push_back(entry.second);
    return out;
}

} // namespace ht
