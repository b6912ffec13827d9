#include "log/sqlite_store.h"

#include "log/read_ahead_vfs.h"
#include "log/sqlite_support.h"
#include "log/wal_checkpointer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ht {

namespace {
constexpr std::string_view eventsKeyName = "harrowtally.events.v1";

// The error of the last call on the connection, as StoreDamaged when it
// says the file is damaged or no database at all.
[[noreturn]] void throwStoreError(int code, const std::string& what)
{
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        throw StoreDamaged(what);
    throw std::runtime_error(what);
}

[[noreturn]] void throwReadError(sqlite3* db, const std::string& reason)
{
    throwStoreError(db != nullptr ? sqlite3_errcode(db) : SQLITE_ERROR, "cannot read the store: " + reason);
}

// Chunks of equal hash are taken as unchanged; the length is part of it.
std::uint64_t chunkHash(std::string_view chunk)
{
    return std::hash<std::string_view>{}(chunk) ^ (static_cast<std::uint64_t>(chunk.size()) << 47);
}

std::uint64_t load64(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Both halves of the full product folded together: every bit of either
// factor reaches every bit of the result.
std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The stored check sum of an event's text, as the SQL function ht_text_sum.
void textSumFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* data = static_cast<const char*>(sqlite3_value_blob(arguments[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
    sqlite3_result_int64(
        context, static_cast<sqlite3_int64>(SqliteStore::textSum({data != nullptr ? data : "", size})));
}

} // namespace

namespace {

constexpr const char* journalSuffixes[] = {"-wal", "-shm"};

// SQLite makes the -wal and -shm files with the database file's mode, so a
// start on a read-only file leaves read-only ones beside it. Once the file
// is writable again they would keep every write out ("attempt to write a
// readonly database"), so they take its mode again.
void mendJournalModes(const std::string& path)
{
    struct stat database = {};
    if (::stat(path.c_str(), &database) != 0 || ::access(path.c_str(), W_OK) != 0)
        return;
    for (const char* suffix : journalSuffixes) {
        const std::string journal = path + suffix;
        if (::access(journal.c_str(), F_OK) == 0 && ::access(journal.c_str(), W_OK) != 0)
            ::chmod(journal.c_str(), database.st_mode & 07777);
    }
}

// The file that keeps a write out when the database file itself may be
// written: a journal file beside it this user may not write.
std::string readOnlyCause(const std::string& path)
{
    if (::access(path.c_str(), W_OK) != 0)
        return "the file " + path + " is read-only";
    for (const char* suffix : journalSuffixes) {
        const std::string journal = path + suffix;
        if (::access(journal.c_str(), F_OK) == 0 && ::access(journal.c_str(), W_OK) != 0)
            return "the file " + journal + " beside the store is read-only";
    }
    return {};
}

} // namespace

std::uint64_t SqliteStore::textSum(std::string_view text)
{
    // Sixteen bytes a step, as fast as the text can be read; the constants
    // are arbitrary odd numbers with their bits well mixed. It is stored, so
    // it must never change.
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full;
    constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbull;
    constexpr std::uint64_t k2 = 0x8ebc6af09c88c6e3ull;
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t sum = k0 ^ foldedProduct(static_cast<std::uint64_t>(text.size()) ^ k1, k2);
    for (; left >= 16; at += 16, left -= 16)
        sum = foldedProduct(load64(at) ^ k1, load64(at + 8) ^ sum);
    char tail[16] = {};
    if (left > 0)
        std::memcpy(tail, at, left);
    sum = foldedProduct(load64(tail) ^ k1, load64(tail + 8) ^ sum);
    return foldedProduct(sum ^ k2, static_cast<std::uint64_t>(text.size()) ^ k0);
}

SqliteStore::SqliteStore(const std::string& path) : m_path(path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            throw std::runtime_error("cannot open store at " + path + ": " + error.message());
    }
    open();
    m_checkpointer = Checkpointer::start(m_path);
    watchWal();
}

void SqliteStore::watchWal()
{
    if (m_db != nullptr && m_checkpointer)
        sqlite3_wal_hook(m_db, &Checkpointer::afterCommit, m_checkpointer.get());
}

void SqliteStore::open()
{
    const auto fail = [&](const std::string& reason) {
        const int code = m_db != nullptr ? sqlite3_errcode(m_db) : SQLITE_NOMEM;
        if (m_db != nullptr) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        throwStoreError(code, "cannot open store at " + m_path + ": " + reason);
    };
    mendJournalModes(m_path);
    if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | connectionFlags,
                        readAheadVfsName()) != SQLITE_OK)
        fail(m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
    // Another connection holding the lock briefly should delay a write, not fail it.
    sqlite3_busy_timeout(m_db, 5000);
    // In WAL mode, NORMAL syncs at checkpoints rather than at every commit:
    // a commit that has returned is in the WAL file and survives the program
    // being killed; only a power cut can lose the newest commits, never the
    // database's consistency. FULL would add one fsync to every change.
    if (!execute("PRAGMA journal_mode=WAL") || !execute("PRAGMA synchronous=NORMAL"))
        fail(sqlite3_errmsg(m_db));
    const bool made =
        execute("CREATE TABLE IF NOT EXISTS chunks (key TEXT NOT NULL, idx INTEGER NOT NULL, "
                "data BLOB NOT NULL, PRIMARY KEY (key, idx))") &&
        execute("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, "
                "device_id TEXT NOT NULL, seq REAL NOT NULL, hlc TEXT NOT NULL, text TEXT NOT NULL, "
                "sum INTEGER)") &&
        execute("CREATE TABLE IF NOT EXISTS events_aside (id INTEGER PRIMARY KEY, row_id INTEGER NOT NULL, "
                "text BLOB)") &&
        execute("CREATE TABLE IF NOT EXISTS log_meta (name TEXT PRIMARY KEY, value)") &&
        execute("CREATE TABLE IF NOT EXISTS saved_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
                "events INTEGER NOT NULL, last_row INTEGER NOT NULL, generation INTEGER NOT NULL, "
                "state BLOB NOT NULL)");
    // A read-only file made by an earlier version lacks some of the tables
    // and cannot take them: it is read as it is, and they are made by the
    // first write after it has become writable.
    if (!made && !(sqlite3_db_readonly(m_db, "main") == 1 && hasTable("chunks")))
        fail(sqlite3_errmsg(m_db));
    // Events stored by an earlier version have no check sums: they are read
    // strictly once more and then vouched for. A read-only file stays as it is.
    m_hasSums = hasColumn("events", "sum");
    if (!m_hasSums && hasTable("events") && sqlite3_db_readonly(m_db, "main") != 1)
        m_hasSums = execute("ALTER TABLE events ADD COLUMN sum INTEGER");
    sqlite3_create_function(m_db, "ht_text_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            &textSumFunction, nullptr, nullptr);
}

bool SqliteStore::hasColumn(const char* table, const char* column)
{
    const Statement select(m_db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    return select.get() != nullptr && select.bindText(1, table) && select.bindText(2, column) &&
           sqlite3_step(select.get()) == SQLITE_ROW;
}

bool SqliteStore::hasTable(const char* name)
{
    const Statement select(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (select.get() == nullptr || !select.bindText(1, name))
        throwReadError(m_db, sqlite3_errmsg(m_db));
    const int step = sqlite3_step(select.get());
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        throwReadError(m_db, sqlite3_errmsg(m_db));
    return step == SQLITE_ROW;
}

SqliteStore::~SqliteStore()
{
    // The store's connection closes last, so it copies what is left and
    // removes the WAL file.
    if (m_db != nullptr)
        sqlite3_wal_hook(m_db, nullptr, nullptr);
    m_checkpointer.reset();
    sqlite3_close(m_db);
}

bool SqliteStore::execute(const char* sql)
{
    return ht::execute(m_db, sql);
}

void SqliteStore::reopenIfReadOnly()
{
    if (sqlite3_db_readonly(m_db, "main") != 1)
        return;
    sqlite3_close(m_db);
    m_db = nullptr;
    m_chunkHashes.clear();
    try {
        open();
        watchWal();
    } catch (const std::runtime_error&) {
        // Keep a connection to read from; the write that follows reports why.
        sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READONLY | connectionFlags, readAheadVfsName());
    }
}

bool SqliteStore::transaction(const std::function<bool()>& body)
{
    reopenIfReadOnly();
    if (m_db == nullptr) {
        m_error = "the store cannot be opened";
        return false;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_error = "the file " + m_path + " is read-only; make it writable and change anything to save";
        return false;
    }
    if (!execute("BEGIN IMMEDIATE")) {
        const std::string cause = (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_READONLY
                                      ? readOnlyCause(m_path)
                                      : std::string();
        m_error = !cause.empty() ? cause + "; make it writable and change anything to save"
                                 : std::string(sqlite3_errmsg(m_db));
        return false;
    }
    bool ok = body();
    if (ok)
        ok = execute("COMMIT");
    if (!ok) {
        // This program never writes one event twice: a key already there was
        // written by another program that has the file open too.
        const int code = sqlite3_extended_errcode(m_db);
        const std::string cause = (code & 0xff) == SQLITE_READONLY ? readOnlyCause(m_path) : std::string();
        m_error = !cause.empty() ? cause + "; make it writable and change anything to save"
                  : code == SQLITE_CONSTRAINT_UNIQUE
                      ? "another program is writing to " + m_path +
                            " at the same time and has stored events under the numbers this device was "
                            "about to use, so the changes since then are not saved; close every other "
                            "program that has the file open (" +
                            std::string(sqlite3_errmsg(m_db)) + ")"
                      : std::string(sqlite3_errmsg(m_db));
        // A failed statement or commit may have left the transaction open;
        // what was stored before stays.
        if (sqlite3_get_autocommit(m_db) == 0)
            execute("ROLLBACK");
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<std::string> SqliteStore::get(std::string_view key)
{
    // A failed read must not pass for a missing entry: the log would start
    // empty and its next write would replace the stored one.
    const auto fail = [&]() -> std::optional<std::string> {
        m_error = sqlite3_errmsg(m_db);
        m_chunkHashes.erase(std::string(key));
        throwReadError(m_db, m_error);
    };
    const Statement select(m_db, "SELECT data FROM chunks WHERE key = ?1 ORDER BY idx");
    if (select.get() == nullptr || !select.bindText(1, key))
        return fail();
    std::string value;
    std::vector<std::uint64_t> hashes;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        const std::string_view chunk = columnText(select.get(), 0);
        hashes.push_back(chunkHash(chunk));
        value.append(chunk);
    }
    if (step != SQLITE_DONE)
        return fail();
    if (hashes.empty()) {
        m_chunkHashes.erase(std::string(key));
        return std::nullopt;
    }
    m_chunkHashes.insert_or_assign(std::string(key), std::move(hashes));
    return value;
}

bool SqliteStore::setChunks(std::string_view key, std::string_view value)
{
    // An empty value is still one (empty) chunk, so it reads back as present.
    const std::size_t count = value.empty() ? 1 : (value.size() + chunkSize - 1) / chunkSize;
    const auto known = m_chunkHashes.find(key);
    const std::vector<std::uint64_t>* stored = known != m_chunkHashes.end() ? &known->second : nullptr;
    bool ok = true;
    {
        const Statement upsert(m_db, "INSERT OR REPLACE INTO chunks (key, idx, data) VALUES (?1, ?2, ?3)");
        ok = upsert.get() != nullptr;
        for (std::size_t i = 0; ok && i < count; ++i) {
            const std::string_view chunk = value.substr(std::min(value.size(), i * chunkSize), chunkSize);
            if (stored != nullptr && i < stored->size() && (*stored)[i] == chunkHash(chunk))
                continue;
            ok = upsert.bindText(1, key) &&
                 sqlite3_bind_int64(upsert.get(), 2, static_cast<sqlite3_int64>(i)) == SQLITE_OK &&
                 sqlite3_bind_blob64(upsert.get(), 3, chunk.empty() ? "" : chunk.data(), chunk.size(),
                                     SQLITE_STATIC) == SQLITE_OK &&
                 sqlite3_step(upsert.get()) == SQLITE_DONE && sqlite3_reset(upsert.get()) == SQLITE_OK;
        }
    }
    if (ok && (stored == nullptr || stored->size() > count)) {
        const Statement trim(m_db, "DELETE FROM chunks WHERE key = ?1 AND idx >= ?2");
        ok = trim.get() != nullptr && trim.bindText(1, key) &&
             sqlite3_bind_int64(trim.get(), 2, static_cast<sqlite3_int64>(count)) == SQLITE_OK &&
             sqlite3_step(trim.get()) == SQLITE_DONE;
    }
    return ok;
}

bool SqliteStore::deleteKey(std::string_view key)
{
    const Statement remove(m_db, "DELETE FROM chunks WHERE key = ?1");
    return remove.get() != nullptr && remove.bindText(1, key) && sqlite3_step(remove.get()) == SQLITE_DONE;
}

bool SqliteStore::set(std::string_view key, std::string_view value)
{
    if (!transaction([&] { return setChunks(key, value); })) {
        // The next write rewrites it whole.
        m_chunkHashes.erase(std::string(key));
        return false;
    }
    const std::size_t count = value.empty() ? 1 : (value.size() + chunkSize - 1) / chunkSize;
    std::vector<std::uint64_t> hashes(count);
    for (std::size_t i = 0; i < count; ++i)
        hashes[i] = chunkHash(value.substr(std::min(value.size(), i * chunkSize), chunkSize));
    m_chunkHashes.insert_or_assign(std::string(key), std::move(hashes));
    return true;
}

namespace {

// Sets the connection's page cache to `pages` until it goes, then back.
class CacheSizeDuringRead final
{
public:
    CacheSizeDuringRead(sqlite3* db, int pages) : m_db(db)
    {
        const Statement read(db, "PRAGMA cache_size");
        if (read.get() == nullptr || sqlite3_step(read.get()) != SQLITE_ROW)
            return;
        m_before = sqlite3_column_int64(read.get(), 0);
        m_set = ht::execute(db, ("PRAGMA cache_size=" + std::to_string(pages)).c_str());
    }
    CacheSizeDuringRead(const CacheSizeDuringRead&) = delete;
    CacheSizeDuringRead& operator=(const CacheSizeDuringRead&) = delete;
    ~CacheSizeDuringRead()
    {
        if (m_set)
            ht::execute(m_db, ("PRAGMA cache_size=" + std::to_string(m_before)).c_str());
    }

private:
    sqlite3* m_db;
    std::int64_t m_before = 0;
    bool m_set = false;
};

} // namespace

StoredEvents SqliteStore::readEvents(const RowVisitor& visit, const MetaVisitor& first)
{
    const auto fail = [&] { throwReadError(m_db, sqlite3_errmsg(m_db)); };
    StoredEvents stored;
    // Only a read-only file in the landed layout lacks them: no rows yet.
    if (!hasTable("events") || !hasTable("log_meta")) {
        if (first)
            first(stored);
        return stored;
    }
    const Statement meta(m_db, "SELECT name, value FROM log_meta");
    if (meta.get() == nullptr)
        fail();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(meta.get())) == SQLITE_ROW) {
        const std::string_view name = columnText(meta.get(), 0);
        if (name == countName)
            stored.recordedCount = sqlite3_column_int64(meta.get(), 1);
        else if (name == headsName)
            stored.heads = std::string(columnText(meta.get(), 1));
    }
    if (step != SQLITE_DONE)
        fail();
    if (first)
        first(stored);
    // The rows are read once, in the table's order: past the few pages of
    // the cursor's path, a page kept in the cache is never asked for again,
    // and every page cached is memory first touched for nothing.
    const CacheSizeDuringRead smallCache(m_db, 16);
    const ReadAhead readAhead(m_db);
    const Statement select(m_db, m_hasSums ? "SELECT id, text, sum FROM events ORDER BY id"
                                           : "SELECT id, text, NULL FROM events ORDER BY id");
    if (select.get() == nullptr)
        fail();
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        const std::string_view text = columnText(select.get(), 1);
        const bool asWritten =
            sqlite3_column_type(select.get(), 2) == SQLITE_INTEGER &&
            static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), 2)) == textSum(text);
        visit(sqlite3_column_int64(select.get(), 0), text, asWritten);
    }
    if (step != SQLITE_DONE)
        fail();
    return stored;
}

std::optional<std::string> SqliteStore::storedHeads()
{
    if (!hasTable("log_meta"))
        return std::nullopt;
    const Statement select(m_db, "SELECT value FROM log_meta WHERE name = ?1");
    if (select.get() == nullptr || !select.bindText(1, headsName))
        throwReadError(m_db, sqlite3_errmsg(m_db));
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_ROW)
        return std::string(columnText(select.get(), 0));
    if (step != SQLITE_DONE)
        throwReadError(m_db, sqlite3_errmsg(m_db));
    return std::nullopt;
}

namespace {

// Raised by every write of events, in its transaction: a saved fold holds
// the generation it folds, and is stale once it has moved on. Cheaper than
// deleting a large saved fold at the first change after a start.
bool nextGeneration(sqlite3* db)
{
    const Statement upsert(db, "INSERT INTO log_meta (name, value) VALUES (?1, 1) "
                               "ON CONFLICT (name) DO UPDATE SET value = value + 1");
    return upsert.get() != nullptr && upsert.bindText(1, generationName) &&
           sqlite3_step(upsert.get()) == SQLITE_DONE;
}

bool setMeta(sqlite3* db, std::string_view name, std::int64_t value)
{
    const Statement upsert(db, "INSERT OR REPLACE INTO log_meta (name, value) VALUES (?1, ?2)");
    return upsert.get() != nullptr && upsert.bindText(1, name) &&
           sqlite3_bind_int64(upsert.get(), 2, value) == SQLITE_OK &&
           sqlite3_step(upsert.get()) == SQLITE_DONE;
}

bool setMeta(sqlite3* db, std::string_view name, std::string_view value)
{
    const Statement upsert(db, "INSERT OR REPLACE INTO log_meta (name, value) VALUES (?1, ?2)");
    return upsert.get() != nullptr && upsert.bindText(1, name) && upsert.bindText(2, value) &&
           sqlite3_step(upsert.get()) == SQLITE_DONE;
}

} // namespace

bool SqliteStore::writeEvents(const EventWrite& write)
{
    const bool ok = transaction([&] {
        if (write.saveAside && !setChunks(write.saveAside->first, write.saveAside->second))
            return false;
        for (const auto& [key, value] : write.entries)
            if (!setChunks(key, value))
                return false;
        if (write.dropLegacy && !deleteKey(eventsKeyName))
            return false;
        if (write.clear && !execute("DELETE FROM events"))
            return false;
        if (!nextGeneration(m_db))
            return false;
        bool read = true;
        const std::int64_t before = write.clear ? 0 : storedCount(m_db, read).value_or(0);
        if (!read)
            return false;
        const Statement insert(m_db, m_hasSums ? "INSERT INTO events (key, device_id, seq, hlc, text, sum) "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                                               : "INSERT INTO events (key, device_id, seq, hlc, text) "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5)");
        if (insert.get() == nullptr)
            return false;
        for (const StoredEvent& event : write.events) {
            if (!insert.bindText(1, event.key) || !insert.bindText(2, event.deviceId) ||
                sqlite3_bind_double(insert.get(), 3, event.seq) != SQLITE_OK ||
                !insert.bindText(4, event.hlc) || !insert.bindText(5, event.text) ||
                (m_hasSums &&
                 sqlite3_bind_int64(insert.get(), 6, static_cast<sqlite3_int64>(textSum(event.text))) !=
                     SQLITE_OK) ||
                sqlite3_step(insert.get()) != SQLITE_DONE || sqlite3_reset(insert.get()) != SQLITE_OK)
                return false;
        }
        return setMeta(m_db, countName, before + static_cast<std::int64_t>(write.events.size())) &&
               setMeta(m_db, headsName, write.heads);
    });
    if (write.saveAside)
        m_chunkHashes.erase(write.saveAside->first);
    for (const auto& entry : write.entries)
        m_chunkHashes.erase(entry.first);
    if (write.dropLegacy)
        m_chunkHashes.erase(std::string(eventsKeyName));
    return ok;
}

bool SqliteStore::setAside(const std::vector<std::int64_t>& rowIds)
{
    return transaction([&] {
        const Statement copy(
            m_db, "INSERT INTO events_aside (row_id, text) SELECT id, text FROM events WHERE id = ?1");
        const Statement remove(m_db, "DELETE FROM events WHERE id = ?1");
        if (copy.get() == nullptr || remove.get() == nullptr || !nextGeneration(m_db))
            return false;
        std::int64_t moved = 0;
        for (const std::int64_t id : rowIds) {
            if (sqlite3_bind_int64(copy.get(), 1, id) != SQLITE_OK ||
                sqlite3_step(copy.get()) != SQLITE_DONE || sqlite3_reset(copy.get()) != SQLITE_OK ||
                sqlite3_bind_int64(remove.get(), 1, id) != SQLITE_OK ||
                sqlite3_step(remove.get()) != SQLITE_DONE || sqlite3_reset(remove.get()) != SQLITE_OK)
                return false;
            moved += sqlite3_changes(m_db);
        }
        bool read = true;
        const std::optional<std::int64_t> count = storedCount(m_db, read);
        return read && (!count || setMeta(m_db, countName, *count - moved));
    });
}

bool SqliteStore::recordCount(std::int64_t rows)
{
    return transaction([&] { return nextGeneration(m_db) && setMeta(m_db, countName, rows); });
}

void SqliteStore::vouchFor(const std::vector<std::int64_t>& rowIds)
{
    if (!m_hasSums || rowIds.empty())
        return;
    // Not the log's business: unvouched rows are only checked again at the next start.
    const std::string error = m_error;
    transaction([&] {
        const Statement update(m_db, "UPDATE events SET sum = ht_text_sum(text) WHERE id = ?1");
        if (update.get() == nullptr)
            return false;
        for (const std::int64_t id : rowIds) {
            if (sqlite3_bind_int64(update.get(), 1, id) != SQLITE_OK ||
                sqlite3_step(update.get()) != SQLITE_DONE || sqlite3_reset(update.get()) != SQLITE_OK)
                return false;
        }
        return true;
    });
    m_error = error;
}

} // namespace ht
