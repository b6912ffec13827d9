#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The heads kept beside the events (as readEvents gives them), without
    // the rows: a start checks this device's numbers before reading the log.
    virtual std::optional<std::string> storedHeads()
    {
        return readEvents([](std::int64_t, std::string_view, bool) {}).heads;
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

} // namespace ht
