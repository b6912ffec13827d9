#pragma once

#include "log/log_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ht {

// For tests: a store in memory that can be told to fail its writes.
class MemoryStore final : public LogStore
{
public:
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first = {}) override;
    std::optional<std::string> storedHeads() override { return m_heads; }
    bool writeEvents(const EventWrite& write) override;
    bool setAside(const std::vector<std::int64_t>& rowIds) override;
    bool recordCount(std::int64_t rows) override;
    void vouchFor(const std::vector<std::int64_t>& rowIds) override;
    bool saveState(std::string_view bytes, std::int64_t eventCount) override;
    std::optional<SavedState> savedState() override { return m_savedState; }

    // The stored events' texts in stored order, and those set aside.
    std::vector<std::string> eventTexts() const;
    const std::vector<std::string>& asideTexts() const { return m_aside; }
    // Stands in for an outside edit: replaces the text of the stored event at index.
    void overwriteEventText(std::size_t index, std::string text)
    {
        m_rows.at(index).second = std::move(text);
        m_changed.insert(m_rows.at(index).first);
    }
    // Stands in for damage: the row goes, the recorded count stays.
    void deleteEventBehindOurBack(std::size_t index);

    void setFailing(bool failing) { m_failing = failing; }
    // Calls of set, failed ones included.
    int writes() const { return m_writes; }
    const std::map<std::string, std::string, std::less<>>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
    std::vector<std::pair<std::int64_t, std::string>> m_rows;
    std::map<std::string, std::int64_t, std::less<>> m_keys; // identity key to row id
    std::vector<std::string> m_aside;
    // Rows overwritten behind the log's back and not vouched for since.
    std::set<std::int64_t> m_changed;
    std::int64_t m_nextRowId = 1;
    std::optional<std::string> m_heads;
    std::optional<std::int64_t> m_count;
    std::optional<SavedState> m_savedState;
    std::string m_error;
    bool m_failing = false;
    int m_writes = 0;
};

} // namespace ht
