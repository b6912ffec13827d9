#include "log/sqlite_store.h"

#include "log/sqlite_support.h"

#include <optional>
#include <string>

namespace ht {

namespace {

// Where the stored log stands: a saved fold stands for it only while all
// three stay as they were when it was saved.
struct LogPosition
{
    std::int64_t count = 0;
    std::int64_t lastRow = 0;
    std::int64_t generation = 0;
};

std::optional<LogPosition> logPosition(sqlite3* db)
{
    bool ok = true;
    LogPosition at;
    at.count = storedCount(db, ok).value_or(0);
    if (!ok)
        return std::nullopt;
    at.generation = metaNumber(db, generationName, ok).value_or(0);
    if (!ok)
        return std::nullopt;
    const Statement select(db, "SELECT max(id) FROM events");
    if (select.get() == nullptr || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    at.lastRow = sqlite3_column_int64(select.get(), 0); // 0 for NULL: no rows
    return at;
}

} // namespace

bool SqliteStore::saveState(std::string_view bytes, std::int64_t eventCount)
{
    bool mismatch = false;
    // Only a shortcut for the next start, and as large as the farm: a power
    // cut that takes it leaves the log to be read instead, so its commit
    // skips the sync every other write makes. The next synced commit syncs
    // its pages too.
    execute("PRAGMA synchronous=NORMAL");
    const bool ok = transaction([&] {
        const std::optional<LogPosition> at = logPosition(m_db);
        if (!at)
            return false;
        if (at->count != eventCount) {
            mismatch = true;
            return false;
        }
        const Statement upsert(m_db,
                               "INSERT OR REPLACE INTO saved_state (id, events, last_row, generation, state) "
                               "VALUES (1, ?1, ?2, ?3, ?4)");
        return upsert.get() != nullptr && sqlite3_bind_int64(upsert.get(), 1, at->count) == SQLITE_OK &&
               sqlite3_bind_int64(upsert.get(), 2, at->lastRow) == SQLITE_OK &&
               sqlite3_bind_int64(upsert.get(), 3, at->generation) == SQLITE_OK &&
               sqlite3_bind_blob64(upsert.get(), 4, bytes.empty() ? "" : bytes.data(), bytes.size(),
                                   SQLITE_STATIC) == SQLITE_OK &&
               sqlite3_step(upsert.get()) == SQLITE_DONE;
    });
    execute("PRAGMA synchronous=FULL");
    if (mismatch)
        m_error = "the saved state does not fold the stored events";
    return ok;
}

std::optional<SavedState> SqliteStore::savedState()
{
    if (!hasTable("saved_state") || !hasTable("log_meta") || !hasTable("events"))
        return std::nullopt;
    const Statement select(m_db, "SELECT events, last_row, generation FROM saved_state WHERE id = 1");
    // Only a shortcut: whatever keeps it from being read, the log is read instead.
    if (select.get() == nullptr || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    // Stale once events have been written since; the count and the last row
    // also catch a writer that does not know of it.
    const std::optional<LogPosition> at = logPosition(m_db);
    if (!at || at->count != sqlite3_column_int64(select.get(), 0) ||
        at->lastRow != sqlite3_column_int64(select.get(), 1) ||
        at->generation != sqlite3_column_int64(select.get(), 2))
        return std::nullopt;
    const Statement state(m_db, "SELECT state FROM saved_state WHERE id = 1");
    if (state.get() == nullptr || sqlite3_step(state.get()) != SQLITE_ROW)
        return std::nullopt;
    const auto* data = static_cast<const char*>(sqlite3_column_blob(state.get(), 0));
    return SavedState{std::string(data == nullptr ? "" : data,
                                  static_cast<std::size_t>(sqlite3_column_bytes(state.get(), 0))),
                      at->count};
}

} // namespace ht
