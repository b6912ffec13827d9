#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ht {

// A map from text keys that walks its entries in the order each key was
// first inserted. Replacing a value keeps its place; an erased key that is
// inserted again goes to the end.
//
// The entries live in one vector in insertion order (erased ones leave a
// hole until the next compaction); an open-addressing table of entry
// indexes finds them. The fold rebuilds these maps from scratch after every
// change of the log, so lookups and inserts must not allocate per key.
template <class V> class OrderedMap
{
public:
    using Entry = std::pair<std::string, std::optional<V>>;

    class const_iterator
    {
    public:
        using value_type = std::pair<const std::string&, const V&>;
        const_iterator(const Entry* at, const Entry* end) : m_at(at), m_end(end) { skip(); }
        value_type operator*() const { return {m_at->first, *m_at->second}; }
        const_iterator& operator++()
        {
            ++m_at;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        void skip()
        {
            while (m_at != m_end && !m_at->second)
                ++m_at;
        }
        const Entry* m_at;
        const Entry* m_end;
    };

    const_iterator begin() const { return {m_entries.data(), m_entries.data() + m_entries.size()}; }
    const_iterator end() const
    {
        const Entry* e = m_entries.data() + m_entries.size();
        return {e, e};
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool contains(std::string_view key) const { return slotOf(key, hashOf(key)) != npos; }

    const V* find(std::string_view key) const
    {
        const std::size_t slot = slotOf(key, hashOf(key));
        return slot == npos ? nullptr : &*m_entries[m_slots[slot].entry - 1].second;
    }
    V* find(std::string_view key)
    {
        const std::size_t slot = slotOf(key, hashOf(key));
        return slot == npos ? nullptr : &*m_entries[m_slots[slot].entry - 1].second;
    }

    // Inserts at the end, or replaces in place when the key is present.
    V& set(std::string key, V value)
    {
        const std::uint32_t hash = hashOf(key);
        if (const std::size_t slot = slotOf(key, hash); slot != npos) {
            auto& held = m_entries[m_slots[slot].entry - 1].second;
            held = std::move(value);
            return *held;
        }
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        std::size_t at = hash & mask();
        while (m_slots[at].entry != 0)
            at = (at + 1) & mask();
        m_entries.emplace_back(std::move(key), std::move(value));
        m_slots[at] = Slot{static_cast<std::uint32_t>(m_entries.size()), hash};
        ++m_size;
        return *m_entries.back().second;
    }

    bool erase(std::string_view key)
    {
        std::size_t hole = slotOf(key, hashOf(key));
        if (hole == npos)
            return false;
        m_entries[m_slots[hole].entry - 1].second.reset();
        --m_size;
        ++m_holes;
        // Backward-shift deletion: pull later members of the probe run into
        // the hole so that no lookup stops short of its key.
        std::size_t next = (hole + 1) & mask();
        while (m_slots[next].entry != 0) {
            const std::size_t home = m_slots[next].hash & mask();
            const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (movable) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
            next = (next + 1) & mask();
        }
        m_slots[hole] = Slot{};
        if (m_holes > 64 && m_holes * 2 > m_entries.size())
            compact();
        return true;
    }

    // The live entries' keys, in order.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        out.reserve(size());
        for (const auto& e : m_entries)
            if (e.second)
                out.push_back(e.first);
        return out;
    }

    void reserve(std::size_t n)
    {
        m_entries.reserve(n);
        std::size_t slots = m_slots.empty() ? 16 : m_slots.size();
        while (slots < n * 2)
            slots *= 2;
        if (slots > m_slots.size())
            rehash(slots);
    }

    // Equal when both hold the same live entries in the same order.
    bool operator==(const OrderedMap& other) const
    {
        if (size() != other.size())
            return false;
        auto a = begin();
        auto b = other.begin();
        for (; a != end(); ++a, ++b) {
            if ((*a).first != (*b).first || !((*a).second == (*b).second))
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // `entry` is the entry's index plus one; 0 marks a free slot. The low
    // bits of the key's hash pick the home slot and filter comparisons.
    struct Slot
    {
        std::uint32_t entry = 0;
        std::uint32_t hash = 0;
    };

    static std::uint32_t hashOf(std::string_view key)
    {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
    }

    std::size_t mask() const { return m_slots.size() - 1; }

    std::size_t slotOf(std::string_view key, std::uint32_t hash) const
    {
        if (m_slots.empty())
            return npos;
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const Slot& s = m_slots[at];
            if (s.entry == 0)
                return npos;
            if (s.hash == hash && m_entries[s.entry - 1].first == key)
                return at;
        }
    }

    void rehash(std::size_t slotCount)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(slotCount, Slot{});
        for (const Slot& s : old) {
            if (s.entry == 0)
                continue;
            std::size_t at = s.hash & mask();
            while (m_slots[at].entry != 0)
                at = (at + 1) & mask();
            m_slots[at] = s;
        }
    }

    void compact()
    {
        std::vector<Entry> kept;
        kept.reserve(m_size);
        for (auto& e : m_entries)
            if (e.second)
                kept.push_back(std::move(e));
        m_entries = std::move(kept);
        m_holes = 0;
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const std::uint32_t hash = hashOf(m_entries[i].first);
            std::size_t at = hash & mask();
            while (m_slots[at].entry != 0)
                at = (at + 1) & mask();
            m_slots[at] = Slot{static_cast<std::uint32_t>(i + 1), hash};
        }
    }

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::size_t m_size = 0;
    std::size_t m_holes = 0;
};

} // namespace ht
