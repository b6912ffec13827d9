#pragma once

#include "state/farm_state.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Header-only so that both the roster and the worker history (another core
// folder) can use it without a link dependency.

namespace ht {

// Hours, distinct days and the latest day accumulated under one key.
struct ActualTotals
{
    double hours = 0;
    std::set<std::string> days; // DateKeys
    std::optional<std::string> last;
    bool operator==(const ActualTotals&) const = default;
};

// Totals by key, walked in the order each key was first met.
class ActualTotalsMap final
{
public:
    using Entry = std::pair<std::string, ActualTotals>;

    const ActualTotals* find(std::string_view key) const
    {
        const auto it = m_index.find(std::string(key));
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    ActualTotals& entry(const std::string& key)
    {
        const auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        if (inserted)
            m_entries.emplace_back(key, ActualTotals{});
        return m_entries[it->second].second;
    }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

// Adds the allocation's actual, its date and (when later) its date as the
// last one to the totals. A missing actual adds 0 hours but still its day:
// callers pass counting allocations only.
inline void accumulateActual(ActualTotals& totals, const Allocation& allocation)
{
    totals.hours += allocation.actual.value_or(0);
    totals.days.insert(allocation.date);
    if (!totals.last || allocation.date > *totals.last)
        totals.last = allocation.date;
}

inline void accumulateActual(ActualTotalsMap& map, const std::string& key, const Allocation& allocation)
{
    accumulateActual(map.entry(key), allocation);
}

} // namespace ht
