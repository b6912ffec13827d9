#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// A copy is cheap and shares everything with the original: the entries live
// in fixed-size chunks in insertion order (erased ones leave a hole until
// the next compaction) and the index is split into shards of open-addressing
// tables, each behind a shared pointer. A change copies only the chunk and
// the shard it touches, so a new farm state made from the last one by a few
// events costs a few chunks, not the whole farm.
template <class V> class OrderedMap
{
public:
    using Entry = std::pair<std::string, std::optional<V>>;

    static constexpr std::size_t chunkBits = 7;
    static constexpr std::size_t chunkSize = std::size_t{1} << chunkBits;
    static constexpr std::size_t shardBits = 8;
    static constexpr std::size_t shardCount = std::size_t{1} << shardBits;

private:
    using Chunk = std::vector<Entry>;

public:
    class const_iterator
    {
    public:
        using value_type = std::pair<const std::string&, const V&>;
        const_iterator(const std::vector<std::shared_ptr<Chunk>>* chunks, std::size_t at, std::size_t end)
            : m_chunks(chunks), m_at(at), m_end(end)
        {
            skip();
        }
        value_type operator*() const
        {
            const Entry& e = entry();
            return {e.first, *e.second};
        }
        const_iterator& operator++()
        {
            ++m_at;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const Entry& entry() const { return (*(*m_chunks)[m_at >> chunkBits])[m_at & (chunkSize - 1)]; }
        void skip()
        {
            while (m_at != m_end && !entry().second)
                ++m_at;
        }
        const std::vector<std::shared_ptr<Chunk>>* m_chunks;
        std::size_t m_at;
        std::size_t m_end;
    };

    OrderedMap() : m_shards(shardCount) {}

    const_iterator begin() const { return {&m_chunks, 0, m_count}; }
    const_iterator end() const { return {&m_chunks, m_count, m_count}; }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool contains(std::string_view key) const { return position(key) != npos; }

    const V* find(std::string_view key) const
    {
        const std::size_t at = position(key);
        return at == npos ? nullptr : &*entryAt(at).second;
    }
    V* find(std::string_view key)
    {
        const std::size_t at = position(key);
        return at == npos ? nullptr : &*writableEntry(at).second;
    }

    // Inserts at the end, or replaces in place when the key is present.
    V& set(std::string key, V value)
    {
        const std::uint32_t hash = hashOf(key);
        if (const std::size_t at = position(key, hash); at != npos) {
            auto& held = writableEntry(at).second;
            held = std::move(value);
            return *held;
        }
        return insertNew(std::move(key), std::move(value), hash);
    }

    // Inserts at the end unless the key is present, which keeps its value;
    // true when it was inserted.
    bool add(std::string_view key, V value)
    {
        const std::uint32_t hash = hashOf(key);
        if (position(key, hash) != npos)
            return false;
        insertNew(std::string(key), std::move(value), hash);
        return true;
    }

    // The value under the key to change, inserted at the end as V{} when the
    // map lacks it (then `added` is true): one lookup where find and set take two.
    V& findOrAdd(std::string_view key, bool& added)
    {
        const std::uint32_t hash = hashOf(key);
        if (const std::size_t at = position(key, hash); at != npos) {
            added = false;
            return *writableEntry(at).second;
        }
        added = true;
        return insertNew(std::string(key), V{}, hash);
    }

    bool erase(std::string_view key)
    {
        const std::uint32_t hash = hashOf(key);
        const std::size_t at = position(key, hash);
        if (at == npos)
            return false;
        writableShard(hash).remove(static_cast<std::uint32_t>(at + 1), hash);
        writableEntry(at).second.reset();
        --m_size;
        ++m_holes;
        if (m_holes > 64 && m_holes * 2 > m_count)
            compact();
        return true;
    }

    // The live entries' keys, in order.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        out.reserve(size());
        for (const auto& entry : *this)
            out.push_back(entry.first);
        return out;
    }

    void reserve(std::size_t n) { m_chunks.reserve((n + chunkSize - 1) / chunkSize); }

    // A number that orders the live keys as the map walks them, or npos for
    // a key it lacks. It changes when erasures make the map compact itself,
    // but the order of two keys never does.
    std::size_t order(std::string_view key) const { return position(key); }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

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

    // `entry` is the entry's position plus one; 0 marks a free slot. The low
    // bits of the key's hash pick the shard, the next ones the home slot.
    struct Slot
    {
        std::uint32_t entry = 0;
        std::uint32_t hash = 0;
    };

    struct Shard
    {
        std::vector<Slot> slots; // a power of two in size, at most half full
        std::size_t used = 0;

        std::size_t mask() const { return slots.size() - 1; }
        static std::size_t home(std::uint32_t hash) { return hash >> shardBits; }

        void insert(Slot slot)
        {
            std::size_t at = home(slot.hash) & mask();
            while (slots[at].entry != 0)
                at = (at + 1) & mask();
            slots[at] = slot;
            ++used;
        }

        void remove(std::uint32_t entry, std::uint32_t hash)
        {
            std::size_t hole = home(hash) & mask();
            while (slots[hole].entry != entry)
                hole = (hole + 1) & mask();
            // Backward-shift deletion: pull later members of the probe run
            // into the hole so that no lookup stops short of its key.
            std::size_t next = (hole + 1) & mask();
            while (slots[next].entry != 0) {
                const std::size_t h = home(slots[next].hash) & mask();
                const bool movable = hole <= next ? (h <= hole || h > next) : (h <= hole && h > next);
                if (movable) {
                    slots[hole] = slots[next];
                    hole = next;
                }
                next = (next + 1) & mask();
            }
            slots[hole] = Slot{};
            --used;
        }

        void rehash(std::size_t slotCount)
        {
            std::vector<Slot> old = std::move(slots);
            slots.assign(slotCount, Slot{});
            used = 0;
            for (const Slot& s : old)
                if (s.entry != 0)
                    insert(s);
        }
    };

    V& insertNew(std::string key, V value, std::uint32_t hash)
    {
        Shard& shard = writableShard(hash);
        if ((shard.used + 1) * 2 > shard.slots.size())
            shard.rehash(shard.slots.empty() ? 8 : shard.slots.size() * 2);
        if ((m_count & (chunkSize - 1)) == 0) {
            m_chunks.push_back(std::make_shared<Chunk>());
            m_chunks.back()->reserve(chunkSize);
        } else if (m_chunks.back().use_count() > 1) {
            m_chunks.back() = cloneChunk(*m_chunks.back());
        }
        Chunk& chunk = *m_chunks.back();
        chunk.emplace_back(std::move(key), std::move(value));
        shard.insert(Slot{static_cast<std::uint32_t>(m_count + 1), hash});
        ++m_count;
        ++m_size;
        return *chunk.back().second;
    }

    static std::uint32_t hashOf(std::string_view key)
    {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
    }

    static std::shared_ptr<Chunk> cloneChunk(const Chunk& chunk)
    {
        auto copy = std::make_shared<Chunk>();
        copy->reserve(chunkSize);
        copy->insert(copy->end(), chunk.begin(), chunk.end());
        return copy;
    }

    const Entry& entryAt(std::size_t at) const { return (*m_chunks[at >> chunkBits])[at & (chunkSize - 1)]; }

    // The entry, in a chunk this map alone holds.
    Entry& writableEntry(std::size_t at)
    {
        std::shared_ptr<Chunk>& chunk = m_chunks[at >> chunkBits];
        if (chunk.use_count() > 1)
            chunk = cloneChunk(*chunk);
        return (*chunk)[at & (chunkSize - 1)];
    }

    Shard& writableShard(std::uint32_t hash)
    {
        std::shared_ptr<Shard>& shard = m_shards[hash & (shardCount - 1)];
        if (!shard)
            shard = std::make_shared<Shard>();
        else if (shard.use_count() > 1)
            shard = std::make_shared<Shard>(*shard);
        return *shard;
    }

    std::size_t position(std::string_view key) const { return position(key, hashOf(key)); }

    std::size_t position(std::string_view key, std::uint32_t hash) const
    {
        const Shard* shard = m_shards[hash & (shardCount - 1)].get();
        if (shard == nullptr || shard->slots.empty())
            return npos;
        for (std::size_t at = Shard::home(hash) & shard->mask();; at = (at + 1) & shard->mask()) {
            const Slot& s = shard->slots[at];
            if (s.entry == 0)
                return npos;
            if (s.hash == hash && entryAt(s.entry - 1).first == key)
                return s.entry - 1;
        }
    }

    // Rebuilds without holes; the copy no longer shares with anything.
    void compact()
    {
        OrderedMap kept;
        kept.reserve(m_size);
        for (std::size_t at = 0; at < m_count; ++at) {
            const Entry& e = entryAt(at);
            if (e.second)
                kept.set(e.first, *e.second);
        }
        *this = std::move(kept);
    }

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::vector<std::shared_ptr<Shard>> m_shards;
    std::size_t m_count = 0; // entries made, holes included
    std::size_t m_size = 0;
    std::size_t m_holes = 0;
};

} // namespace ht
