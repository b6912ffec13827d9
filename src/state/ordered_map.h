#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ht {

// A map from text keys that walks its entries in the order each key was
// first inserted. Replacing a value keeps its place; an erased key that is
// inserted again goes to the end.
template <class V>
class OrderedMap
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

    std::size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }
    bool contains(std::string_view key) const { return m_index.find(std::string(key)) != m_index.end(); }

    const V* find(std::string_view key) const
    {
        auto it = m_index.find(std::string(key));
        return it == m_index.end() ? nullptr : &*m_entries[it->second].second;
    }
    V* find(std::string_view key)
    {
        auto it = m_index.find(std::string(key));
        return it == m_index.end() ? nullptr : &*m_entries[it->second].second;
    }

    // Inserts at the end, or replaces in place when the key is present.
    V& set(const std::string& key, V value)
    {
        auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
        if (inserted) {
            m_entries.emplace_back(key, std::move(value));
            return *m_entries.back().second;
        }
        m_entries[it->second].second = std::move(value);
        return *m_entries[it->second].second;
    }

    bool erase(std::string_view key)
    {
        auto it = m_index.find(std::string(key));
        if (it == m_index.end())
            return false;
        m_entries[it->second].second.reset();
        m_index.erase(it);
        ++m_holes;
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
        m_index.reserve(n);
    }

private:
    void compact()
    {
        std::vector<Entry> kept;
        kept.reserve(m_index.size());
        for (auto& e : m_entries)
            if (e.second)
                kept.push_back(std::move(e));
        m_entries = std::move(kept);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index[m_entries[i].first] = i;
        m_holes = 0;
    }

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
    std::size_t m_holes = 0;
};

} // namespace ht
