#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace ht {

// What a store throws when its file is there but is not a database, or a
// damaged one: unlike a file that cannot be reached, it will not open by
// trying again.
class StoreDamaged final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The persistent per-application store: text values under text keys.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    // The value, or nullopt when the key has none. A store that cannot be
    // read throws std::runtime_error rather than report the entry missing.
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // Replaces the value in one transaction. On failure returns false,
    // keeps the previous value intact and leaves the reason in lastError().
    virtual bool set(std::string_view key, std::string_view value) = 0;
    virtual std::string lastError() const = 0;
};

// One event as the log stores it: its identity key, what orders it and
// its JSON text exactly as written.
struct StoredEvent
{
    std::string_view key;
    std::string_view deviceId;
    double seq = 0;
    std::string_view hlc;
    std::string_view text;
};

// One change of the stored log, written in one transaction: all or nothing.
struct EventWrite
{
    // Drop every stored event first (a reset, or the move from the landed layout).
    bool clear = false;
    std::vector<StoredEvent> events; // appended after the stored ones
    std::string heads;               // the log's heads as a JSON object
    // Delete the landed single-value log (eventsKey) ...
    bool dropLegacy = false;
    // ... after writing this entry, the text of an unreadable one kept aside.
    std::optional<std::pair<std::string, std::string>> saveAside;
    // Values set under their keys with the events.
    std::vector<std::pair<std::string, std::string>> entries;
};

struct StoredEvents
{
    // Row id and text of every stored event, in the order they were written
    // (left empty when a visitor took them).
    std::vector<std::pair<std::int64_t, std::string>> rows;
    std::optional<std::string> heads;
    // How many events the writes left stored, kept in their transactions;
    // nullopt before the first write.
    std::optional<std::int64_t> recordedCount;
};

// A fold of the stored events, saved beside them so that a start can show
// the farm before it has read the whole log.
struct SavedState
{
    std::string bytes;
    std::int64_t eventCount = 0; // the stored events it folds
};

// The persistent store with the event log as one row per event, so that a
// change writes only its new events.
class LogStore : public KeyValueStore
{
public:
    // Hands each stored event's row id and text to `visit`, in the order
    // they were written, without keeping them; the text lives until visit
    // returns. `asWritten` is true when the store can tell that the text is
    // still exactly what was written (or vouched for), so that a reader need
    // not check it again. Throws std::runtime_error when the events cannot
    // be read. `first` is given the heads and the recorded count before any row.
    using RowVisitor = std::function<void(std::int64_t rowId, std::string_view text, bool asWritten)>;
    using MetaVisitor = std::function<void(const StoredEvents& meta)>;
    virtual StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first = {}) = 0;
    // The same, keeping the rows.
    StoredEvents readEvents()
    {
        std::vector<std::pair<std::int64_t, std::string>> rows;
        StoredEvents stored = readEvents(
            [&rows](std::int64_t rowId, std::string_view text, bool) { rows.emplace_back(rowId, text); });
        stored.rows = std::move(rows);
        return stored;
    }
    // On failure returns false, keeps what was stored and leaves the reason in lastError().
    virtual bool writeEvents(const EventWrite& write) = 0;
    // Moves rows that cannot be read out of the log into a table of their
    // own, where they stay untouched, in one transaction.
    virtual bool setAside(const std::vector<std::int64_t>& rowIds) = 0;
    // Records `rows` as the number of stored events, once events that went
    // missing behind the program's back have been reported: the count then
    // tells only of later losses.
    virtual bool recordCount(std::int64_t rows) = 0;
    // Notes that rows read without asWritten were checked and found whole,
    // so that later reads hand them over as written; stores that cannot
    // tell do nothing. Only a shortcut: a failure is not reported.
    virtual void vouchFor(const std::vector<std::int64_t>& rowIds) { (void)rowIds; }
    // Saves a fold of exactly the stored events, replacing the one saved
    // before; refused when the store holds another number of events. Every
    // later write of events drops it, in the write's own transaction.
    virtual bool saveState(std::string_view bytes, std::int64_t eventCount) = 0;
    // The state saveState left, unless the events have been written since;
    // nullopt too when it cannot be read, as it only saves the log's read.
    virtual std::optional<SavedState> savedState() = 0;
};

// For tests: a store in memory that can be told to fail its writes.
class MemoryStore final : public LogStore
{
public:
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first = {}) override;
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

// The real store: one SQLite database file, WAL journal, one transaction per
// write, bound parameters only. Events are rows of their own, each with a
// check sum of its text, so that a start can tell the texts it wrote from
// damaged ones without reading each one strictly again; other values
// are kept in fixed-size chunks, and a write replaces only the chunks whose
// content changed.
class SqliteStore final : public LogStore
{
public:
    // Opens or creates the database; throws std::runtime_error with the
    // reason when it cannot (StoreDamaged when the file is no database or a
    // damaged one, as reads do).
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first = {}) override;
    bool writeEvents(const EventWrite& write) override;
    bool setAside(const std::vector<std::int64_t>& rowIds) override;
    bool recordCount(std::int64_t rows) override;
    void vouchFor(const std::vector<std::int64_t>& rowIds) override;
    bool saveState(std::string_view bytes, std::int64_t eventCount) override;
    std::optional<SavedState> savedState() override;

    // The check sum kept beside each event's text: a row whose text no
    // longer matches it has been changed by something else.
    static std::uint64_t textSum(std::string_view text);

    static constexpr std::size_t chunkSize = 64 * 1024;

private:
    class Checkpointer;

    void open();
    // Throws std::runtime_error when the schema cannot be read.
    bool hasTable(const char* name);
    bool hasColumn(const char* table, const char* column);
    // Has the WAL's pages copied into the database by the checkpointer, when
    // there is one, rather than inside the commit that filled it.
    void watchWal();
    // A file that was read-only when opened keeps the connection read-only;
    // reopening before a write picks up that it has become writable.
    void reopenIfReadOnly();
    bool setChunks(std::string_view key, std::string_view value);
    bool deleteKey(std::string_view key);
    bool execute(const char* sql);
    // Runs body inside BEGIN IMMEDIATE ... COMMIT; rolls back and keeps the
    // reason when any step fails.
    template <class Body> bool transaction(Body&& body);

    std::string m_path;
    ::sqlite3* m_db = nullptr;
    bool m_hasSums = false; // the events table has the column of check sums
    std::unique_ptr<Checkpointer> m_checkpointer;
    std::string m_error;
    // Per key, a hash of each stored chunk, as last read or written; a key
    // without an entry is rewritten whole.
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> m_chunkHashes;
};

} // namespace ht
