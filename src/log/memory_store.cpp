/*
 * Holds the log in plain containers, with the row vector as the stored order and a key map beside
 * it that refuses duplicates. The calls that return bool count themselves first, then give up
 * while the store is set to fail, before they change any stored data. Changes to the log made
 * through them drop the saved fold, and the recorded count moves apart from the number of rows, so
 * that a lost row shows.
 */
#include "log/memory_store.h"

#include <algorithm>
#include <utility>

namespace ht {

namespace {
constexpr std::string_view eventsKeyName = "harrowtally.events.v1";
} // namespace

std::optional<std::string> MemoryStore::get(std::string_view key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool MemoryStore::set(std::string_view key, std::string_view value)
{
    ++m_writes;
    if (m_failing) {
        m_error = "the store refuses writes";
        return false;
    }
    m_entries.insert_or_assign(std::string(key), std::string(value));
    m_error.clear();
    return true;
}

StoredEvents MemoryStore::readEvents(const RowVisitor& visit, const MetaVisitor& first)
{
    StoredEvents stored{{}, m_heads, m_count};
    if (first)
        first(stored);
    for (const auto& [rowId, text] : m_rows)
        visit(rowId, text, !m_changed.contains(rowId));
    return stored;
}

bool MemoryStore::writeEvents(const EventWrite& write)
{
    ++m_writes;
    if (m_failing) {
        m_error = "the store refuses writes";
        return false;
    }
    // Keys are tried on a copy, so a duplicate found midway leaves m_keys and the rows as they
    // were. After a clear the copy starts empty, and dropped keys may come back.
    std::map<std::string, std::int64_t, std::less<>> keys = write.clear ? decltype(m_keys){} : m_keys;
    for (const StoredEvent& event : write.events) {
        // As the database's unique key does: a second copy fails the whole write.
        if (!keys.emplace(std::string(event.key), 0).second) {
            m_error = "UNIQUE constraint failed: events.key";
            return false;
        }
    }
    // Nothing below returns false, which keeps the write all or nothing.
    if (write.saveAside)
        m_entries.insert_or_assign(write.saveAside->first, write.saveAside->second);
    if (write.dropLegacy)
        m_entries.erase(std::string(eventsKeyName));
    for (const auto& [key, value] : write.entries)
        m_entries.insert_or_assign(key, value);
    if (write.clear) {
        m_rows.clear();
        m_changed.clear();
        m_count = 0;
    }
    for (const StoredEvent& event : write.events) {
        // Replaces the placeholder 0 with the real row id. Ids go on rising after a clear, so an
        // old id never points at a newer event.
        keys[std::string(event.key)] = m_nextRowId;
        m_rows.emplace_back(m_nextRowId++, std::string(event.text));
    }
    m_keys = std::move(keys);
    // Adds to the recorded count, not to the rows present: with 3 recorded and 1 deleted behind
    // it, writing 2 records 5 while 4 rows exist.
    m_count = m_count.value_or(0) + static_cast<std::int64_t>(write.events.size());
    m_heads = write.heads;
    m_savedState.reset();
    m_error.clear();
    return true;
}

bool MemoryStore::setAside(const std::vector<std::int64_t>& rowIds)
{
    ++m_writes;
    if (m_failing) {
        m_error = "the store refuses writes";
        return false;
    }
    for (const std::int64_t id : rowIds) {
        const auto it =
            std::find_if(m_rows.begin(), m_rows.end(), [id](const auto& row) { return row.first == id; });
        // An unknown or repeated id is skipped, so the count drops once per row really moved.
        if (it == m_rows.end())
            continue;
        m_aside.push_back(std::move(it->second));
        m_rows.erase(it);
        m_changed.erase(id);
        std::erase_if(m_keys, [id](const auto& entry) { return entry.second == id; });
        if (m_count)
            --*m_count;
    }
    m_savedState.reset();
    return true;
}

bool MemoryStore::recordCount(std::int64_t rows)
{
    ++m_writes;
    if (m_failing) {
        m_error = "the store refuses writes";
        return false;
    }
    m_count = rows;
    m_savedState.reset();
    return true;
}

void MemoryStore::vouchFor(const std::vector<std::int64_t>& rowIds)
{
    for (const std::int64_t id : rowIds)
        m_changed.erase(id);
}

bool MemoryStore::saveState(std::string_view bytes, std::int64_t eventCount)
{
    ++m_writes;
    // Compared with the recorded count, so after an unrecorded loss a fold of the remaining rows
    // is refused until recordCount.
    if (m_failing || m_count.value_or(0) != eventCount) {
        m_error = m_failing ? "the store refuses writes" : "the saved state does not fold the stored events";
        return false;
    }
    m_savedState = SavedState{std::string(bytes), eventCount};
    return true;
}

std::vector<std::string> MemoryStore::eventTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_rows.size());
    for (const auto& row : m_rows)
        texts.push_back(row.second);
    return texts;
}

void MemoryStore::deleteEventBehindOurBack(std::size_t index)
{
    // An index out of range throws here, before anything changes.
    const std::int64_t id = m_rows.at(index).first;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase_if(m_keys, [id](const auto& entry) { return entry.second == id; });
}

} // namespace ht
