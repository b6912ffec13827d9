#include "log/key_value_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace ht {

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

namespace {

// Finalizes a prepared statement on every path out.
class Statement final
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    // Text with an explicit length, so quotes and NUL bytes are kept verbatim.
    // The text must outlive the statement; it is not copied.
    bool bindText(int index, std::string_view text) const
    {
        // A null pointer would bind SQL NULL rather than an empty text.
        const char* data = text.data() != nullptr ? text.data() : "";
        return sqlite3_bind_text64(m_statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
               SQLITE_OK;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Chunks of equal hash are taken as unchanged; the length is part of it.
std::uint64_t chunkHash(std::string_view chunk)
{
    return std::hash<std::string_view>{}(chunk) ^ (static_cast<std::uint64_t>(chunk.size()) << 47);
}

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

SqliteStore::SqliteStore(const std::string& path)
{
    const auto fail = [&](const std::string& reason) {
        if (m_db != nullptr) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        throw std::runtime_error("cannot open store at " + path + ": " + reason);
    };

    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            fail(error.message());
    }

    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail(m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory");
    // Another instance holding the lock briefly should delay a write, not fail it.
    sqlite3_busy_timeout(m_db, 5000);
    if (!execute(m_db, "PRAGMA journal_mode=WAL") ||
        !execute(m_db, "CREATE TABLE IF NOT EXISTS chunks (key TEXT NOT NULL, idx INTEGER NOT NULL, "
                       "data BLOB NOT NULL, PRIMARY KEY (key, idx))"))
        fail(sqlite3_errmsg(m_db));
}

SqliteStore::~SqliteStore()
{
    sqlite3_close(m_db);
}

std::optional<std::string> SqliteStore::get(std::string_view key)
{
    // A failed read must not pass for a missing entry: the log would start
    // empty and its next write would replace the stored one.
    const auto fail = [&]() -> std::optional<std::string> {
        m_error = sqlite3_errmsg(m_db);
        m_chunkHashes.erase(std::string(key));
        throw std::runtime_error("cannot read the store: " + m_error);
    };
    const Statement select(m_db, "SELECT data FROM chunks WHERE key = ?1 ORDER BY idx");
    if (select.get() == nullptr || !select.bindText(1, key))
        return fail();
    std::string value;
    std::vector<std::uint64_t> hashes;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(select.get(), 0));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0));
        const std::string_view chunk(data != nullptr ? data : "", size);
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

bool SqliteStore::set(std::string_view key, std::string_view value)
{
    // An empty value is still one (empty) chunk, so it reads back as present.
    const std::size_t count = value.empty() ? 1 : (value.size() + chunkSize - 1) / chunkSize;
    std::vector<std::uint64_t> hashes(count);
    for (std::size_t i = 0; i < count; ++i)
        hashes[i] = chunkHash(value.substr(std::min(value.size(), i * chunkSize), chunkSize));
    const auto known = m_chunkHashes.find(key);
    const std::vector<std::uint64_t>* stored = known != m_chunkHashes.end() ? &known->second : nullptr;

    if (!execute(m_db, "BEGIN IMMEDIATE")) {
        m_error = sqlite3_errmsg(m_db);
        return false;
    }
    bool ok = true;
    {
        const Statement upsert(m_db, "INSERT OR REPLACE INTO chunks (key, idx, data) VALUES (?1, ?2, ?3)");
        ok = upsert.get() != nullptr;
        for (std::size_t i = 0; ok && i < count; ++i) {
            if (stored != nullptr && i < stored->size() && (*stored)[i] == hashes[i])
                continue;
            const std::string_view chunk = value.substr(std::min(value.size(), i * chunkSize), chunkSize);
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
    if (ok)
        ok = execute(m_db, "COMMIT");
    if (!ok) {
        m_error = sqlite3_errmsg(m_db);
        // A failed statement or commit may have left the transaction open;
        // what was stored before stays, and the next write rewrites it whole.
        if (sqlite3_get_autocommit(m_db) == 0)
            execute(m_db, "ROLLBACK");
        m_chunkHashes.erase(std::string(key));
        return false;
    }
    m_chunkHashes.insert_or_assign(std::string(key), std::move(hashes));
    m_error.clear();
    return true;
}

} // namespace ht
