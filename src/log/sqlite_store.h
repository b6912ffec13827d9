#pragma once

#include "log/log_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace ht {

class StoreFileWatch;

// The real store: one SQLite database file, WAL journal, one transaction per
// write, bound parameters only. Events are rows of their own, each with a
// check sum of its text, so that a start can tell the texts it wrote from
// damaged ones without reading each one strictly again; other values
// are kept in fixed-size chunks, and a write replaces only the chunks whose
// content changed.
//
// A write that returns true (writeEvents, set and every other but the
// saved state, a shortcut for the next start) is on the disk: its commit has
// synced the WAL, so neither the program being killed nor a power cut loses
// it. A write returns false, and writes nothing, once
// the file at the path is no longer the one opened (renamed over, copied
// over or deleted while the program runs), and from then on until the
// store is opened again.
class SqliteStore final : public LogStore
{
public:
    // Opens or creates the database; throws std::runtime_error with the
    // reason when it cannot (StoreDamaged when the file is no database or a
    // damaged one, as reads do). `vfs` names the SQLite file layer beneath
    // the store's own, null for SQLite's default (tests name one of theirs).
    explicit SqliteStore(const std::string& path, const char* vfs = nullptr);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view value) override;
    std::string lastError() const override { return m_error; }
    using LogStore::readEvents;
    StoredEvents readEvents(const RowVisitor& visit, const MetaVisitor& first = {}) override;
    std::optional<std::string> storedHeads() override;
    bool writeEvents(const EventWrite& write) override;
    bool setAside(const std::vector<std::int64_t>& rowIds) override;
    bool recordCount(std::int64_t rows) override;
    void vouchFor(const std::vector<std::int64_t>& rowIds) override;
    bool saveState(std::string_view bytes, std::int64_t eventCount) override;
    std::optional<SavedState> savedState() override;
    bool refusesWritesUntilRestart() override;

    // The check sum kept beside each event's text: a row whose text no
    // longer matches it has been changed by something else.
    static std::uint64_t textSum(std::string_view text);

    static constexpr std::size_t chunkSize = 64 * 1024;

private:
    // Copies the WAL into the database file on a thread of its own.
    class Checkpointer;

    void open();
    // The layer tests named, or null; the one the store's connection opens through.
    const char* belowVfs() const;
    const char* ownVfs() const;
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
    // reason when any step fails. Refused once the file is another one.
    bool transaction(const std::function<bool()>& body);
    // Once the file at the path is another one: no connection copies the WAL
    // into it, and the WAL beside it, which belongs to the file opened,
    // goes, so that no start lays it over the other file.
    void forsakeFile();

    std::string m_path;
    std::string m_vfs; // empty for SQLite's default
    ::sqlite3* m_db = nullptr;
    std::shared_ptr<StoreFileWatch> m_watch;
    bool m_forsaken = false;
    // The WAL file as the last commit left it: device and inode.
    std::pair<std::uint64_t, std::uint64_t> m_wal = {0, 0};
    bool m_hasSums = false; // the events table has the column of check sums
    std::unique_ptr<Checkpointer> m_checkpointer;
    std::string m_error;
    // Per key, a hash of each stored chunk, as last read or written; a key
    // without an entry is rewritten whole.
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> m_chunkHashes;
};

} // namespace ht
